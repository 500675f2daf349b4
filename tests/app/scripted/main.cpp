// tecora-scripted: the program as the end-to-end tests run it. It is the shipping program with
// the test script of TECORA_TEST_SCRIPT installed (testscript.h); only the tests build it.
#include "app/program.h"
#include "app/scripted/testscript.h"

int main(int argc, char** argv) {
    return TecoraMain(argc, argv, InstallTestScript);
}
