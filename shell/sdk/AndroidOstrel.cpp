#include "shell/sdk/AndroidOstrel.h"

#include <stdexcept>

AndroidOstrel::Factory& AndroidOstrel::factory = s().factory;


std::shared_ptr<AndroidOstrel> AndroidOstrel::Create(std::string_view className) {
  if (factory) return factory(className);
  throw std::runtime_error("AndroidOstrel: this build has no Android platform SDK; no bridge for " +
                           std::string(className));
}
