# Run by `cmake --install`: writes the desktop entry from its template, its Exec naming the
# executable under this install's prefix, quoted as tools/install.sh quotes it (the
# desktop-entry quoting, then the key file's backslash escape, a percent sign doubled).
set(quoted "${CMAKE_INSTALL_PREFIX}/bin/tessaline")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
file(READ "${TSL_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "${quoted}" entry "${entry}")
file(WRITE "${TSL_DESKTOP_ENTRY}" "${entry}")
