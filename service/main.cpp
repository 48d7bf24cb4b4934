// TessorFTPService: the FTP service program. Without a switch it runs as the
// service process; /install, /uninstall and /silent manage its registration.
#include <clocale>

#include "platform/service_framework.h"
#include "service/tessor_ftp.h"

int main(int argc, char** argv) {
    // Listings sort names by the system's collation; only that category is
    // taken from the environment, so numbers keep their "." everywhere.
    std::setlocale(LC_COLLATE, "");
    tessor::service::TTessorFTP module;
    return tessor::platform::RunServiceApplication(module, argc, argv);
}
