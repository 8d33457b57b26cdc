#include "engine/app/application.h"

namespace eng {

namespace {
Application* instance = nullptr;
}  // namespace

// The newest application object is the one the platform talks to.
Application::Application() { instance = this; }

Application::~Application() {
  if (instance == this) instance = nullptr;
}

Application* Application::getInstance() { return instance; }

}  // namespace eng
