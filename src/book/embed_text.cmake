# Writes the text file IN as C++ text (kRepertoirePgn, ending in a zero) to OUT.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Made at build time from ${IN}.\nnamespace tolvak {\nnamespace {\nconst unsigned char kBytes[] = {\n${bytes}0};\n}\nextern const char* const kRepertoirePgn;\nconst char* const kRepertoirePgn = reinterpret_cast<const char*>(kBytes);\n}  // namespace tolvak\n")
