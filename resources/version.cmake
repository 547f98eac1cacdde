# Varnel's version data, in one place: the project's version, the version
# strings compiled into the program and the desktop entry all come from here.
set(VARNEL_VERSION "1.0.0.1")
set(VARNEL_FILE_DESCRIPTION "Varnel")
set(VARNEL_INTERNAL_NAME "Varnel.exe")
set(VARNEL_ORIGINAL_FILENAME "Varnel.exe")
# Left as placeholders, as the version block leaves them.
set(VARNEL_COMPANY_NAME "TODO: <Company name>")
set(VARNEL_PRODUCT_NAME "TODO: <Product name>")
set(VARNEL_LEGAL_COPYRIGHT "TODO: (c) <Company name>.  All rights reserved.")
