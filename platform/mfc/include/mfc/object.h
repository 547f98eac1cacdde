// Stands in for the framework's root class (CObject) and its run-time class
// records (CRuntimeClass, RUNTIME_CLASS), as far as Varnel names them.
#pragma once

// A class's name, for the framework calls that take a class rather than an object.
struct CRuntimeClass {
    const char* m_lpszClassName;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;
};
