// TessorFTPService: the FTP service program. Without a switch it runs as the
// service process; /install, /uninstall and /silent manage its registration.
#include "platform/service_framework.h"
#include "service/tessor_ftp.h"

int main(int argc, char** argv) {
    tessor::service::TTessorFTP module;
    return tessor::platform::RunServiceApplication(module, argc, argv);
}
