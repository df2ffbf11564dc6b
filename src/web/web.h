// `tolvak web [--port N]` and the console command "web": a page on 127.0.0.1 to play and
// analyse on. One engine thread owns the board and the search; the server's threads only
// hand it requests and read the snapshot it publishes.
#pragma once
#include <string>

#include "board/position.h"

namespace tolvak {

constexpr int kWebDefaultPort = 8080;
constexpr int kWebPortsTried = 100;  // from the port asked for upward, the first free one

// The "web" command: serves until the program is ended. Never returns once serving.
int CommandWeb(Position& pos);

// The port of "--port N" in the words after "web" (kWebDefaultPort without it), or -1
// with the reason in *error.
int ParseWebPort(const std::string& arguments, std::string* error);

// The pieces the command runs, for the tests: the server bound at the first free port
// from `first_port` (0 when none is free) with its threads started, the engine's loop on
// the calling thread until StopWebServer, and the stop (callable from any thread).
int StartWebServer(int first_port);
void RunWebEngine();
void StopWebServer();

}  // namespace tolvak
