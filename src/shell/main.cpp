// Entry point of the console program.
#include "shell/startup.h"

int main(int argc, char** argv) { tolvak::Main(argc, argv, tolvak::MainGameLoop); }
