// kelvarine-engine: the control-plane program, driven over its standard
// streams with length-prefixed JSON frames.
#include "engine_program.h"

int main() {
  return kelvarine::engine_main();
}
