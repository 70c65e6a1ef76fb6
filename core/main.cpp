/*
 * Passes the command line to core::kelvanoMain and exits with its result.
 */
#include "core/app.h"
int main(int argc, char** argv) { return core::kelvanoMain(argc, argv); }
