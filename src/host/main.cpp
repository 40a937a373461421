#include "host/built_in_program_file.h"
#include "host/command_line/command_line.h"

int main(int argc, char** argv) {
  host::Invocation invocation = host::TakeCommandLine(argc, argv);
  invocation.setup.programFile = host::BuiltInProgramFile();
  return host::RunInvocation(invocation);
}
