// Program entry: banner, cleared event, options, run data, console, main menu.
#include "app/startup.h"

int main(int argc, char** argv) { return pivex::run_program(argc, argv); }
