// The client's entry point: no arguments are read.

#include "shell/client_main.hpp"

int main() { return yeln_client::run_client(); }
