#pragma once
// Port: the application object: quitting and coming to the front.

namespace larchwell {

class Application {
  public:
    virtual ~Application() = default;
    virtual void terminate() = 0;
    virtual void activate() = 0;
};

} // namespace larchwell
