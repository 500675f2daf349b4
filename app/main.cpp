// Tecora: the service-information viewer.
#include "app/program.h"

int main(int argc, char** argv) {
    return TecoraMain(argc, argv);
}
