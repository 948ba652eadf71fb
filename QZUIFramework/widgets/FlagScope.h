#pragma once
// FlagScope: sets a bool for a scope and puts its old value back on the way out, exceptions
// included (the widgets' suppression flags).
namespace QZ::Framework {

class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace QZ::Framework
