// bm14, the graphical reader of Brindlemoor 14.
#include "program.h"
#include "vpc.h"

int main(int argc, char** argv) { return vpc::Run(argc, argv, bm14::ProgramMain); }
