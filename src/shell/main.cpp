// Entry point of the console program.
#include "shell/game_loop.h"
#include "shell/startup.h"

int main(int argc, char** argv) { tolvak::Main(argc, argv, tolvak::PlayGameLoop); }
