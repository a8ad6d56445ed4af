#pragma once
// The reference quota service as a program of its own, so that the test's process holds only
// the client: its memory, descriptors and threads are the client's.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace larchwell::testing {

class ServiceProcess {
  public:
    // Starts the service with the users file and further options (see its --help).
    explicit ServiceProcess(const std::filesystem::path& users,
                            const std::vector<std::string>& options = {});
    // Stops it.
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // 0 when the service did not come up.
    int port() const { return port_; }

  private:
    // The service says "listening on <port>" once it accepts connections.
    int readPort() const;

    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
};

} // namespace larchwell::testing
