/*
 * Hands the command line to RunReader and exits with its code.
 */
#include "app/reader_app.h"

int main(int argc, char** argv) {
  return RunReader(argc, argv);
}
