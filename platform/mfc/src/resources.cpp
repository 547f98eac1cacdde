// The program's resources by id, registered by the program itself.
#include "mfc/resources.h"

#include "win32/icon.h"

#include <map>
#include <mutex>

namespace mfc {
namespace {

struct IconResource {
    std::vector<unsigned char> data;
    HICON loaded = nullptr;
};

struct Resources {
    std::mutex mutex;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, IconResource> icons;
};

// Never destroyed, and made on first use: resources may be registered from
// static initialisers of the program.
Resources& All() {
    static Resources* resources = new Resources;
    return *resources;
}

} // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate dialogTemplate) {
    std::lock_guard lock(All().mutex);
    All().dialogs.insert_or_assign(id, std::move(dialogTemplate));
}

void RegisterIcon(UINT id, std::span<const unsigned char> png) {
    std::lock_guard lock(All().mutex);
    All().icons.insert_or_assign(id, IconResource{{png.begin(), png.end()}, nullptr});
}

std::optional<DialogTemplate> FindDialogTemplate(UINT id) {
    std::lock_guard lock(All().mutex);
    auto it = All().dialogs.find(id);
    if (it == All().dialogs.end()) {
        return std::nullopt;
    }
    return it->second;
}

HICON LoadIconResource(UINT id) {
    std::lock_guard lock(All().mutex);
    auto it = All().icons.find(id);
    if (it == All().icons.end()) {
        return nullptr;
    }
    if (it->second.loaded == nullptr) {
        it->second.loaded = win32::CreateIconFromImageData(it->second.data);
    }
    return it->second.loaded;
}

} // namespace mfc
