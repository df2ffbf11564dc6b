// Commands whose owners have not delivered them yet. Each one is recognised (so the
// interpreter's codes and order are already right) and says it is not available.
// When an owner writes a handler, it moves out of this file into the owner's: a
// weak stand-in here could silently win over a real handler in a static library.
// Every command has its handler now ("book", "books" and "import" are in src/book).
