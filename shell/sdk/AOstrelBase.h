#pragma once
// AOstrelBase: the platform-neutral face of the platform SDK bridge that scripts see; AndroidOstrel
// is the Android implementation.
#include <cstdint>
#include <string>

class AOstrelBase {
 public:
  virtual ~AOstrelBase() = default;
  // The values the SDK reports, asked each time they are read.
  virtual int32_t sdkType() const = 0;
  virtual std::string subChannelId() const = 0;
};
