// bm14, the graphical reader of Brindlemoor 14.
#include "gfxreader/program.h"
#include "platform/vpc.h"

int main(int argc, char** argv) { return vpc::Run(argc, argv, bm14::ProgramMain); }
