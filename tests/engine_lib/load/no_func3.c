/* A libMarvik32.so that does not export Func3: the engine library must refuse to load
 * against it rather than fail at its first report. */
int Marvik32Version(void);
int Marvik32Version(void) { return 1; }
