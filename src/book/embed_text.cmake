# Writes the text file IN as C++ text (the constant NAME, kRepertoirePgn when not given,
# ending in a zero) to OUT.
if(NOT NAME)
  set(NAME kRepertoirePgn)
endif()
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Made at build time from ${IN}.\nnamespace tolvak {\nnamespace {\nconst unsigned char kBytes[] = {\n${bytes}0};\n}\nextern const char* const ${NAME};\nconst char* const ${NAME} = reinterpret_cast<const char*>(kBytes);\nextern const unsigned long ${NAME}Size;\nconst unsigned long ${NAME}Size = sizeof kBytes - 1;\n}  // namespace tolvak\n")
