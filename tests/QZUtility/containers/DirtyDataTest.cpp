#include "QZUtility/containers/DirtyData.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using QZ::Framework::DirtyData;

TEST(DirtyData, RunsOnlyAfterAChange) {
  int calls = 0;
  DirtyData<int> holder([&](const int&) { return ++calls, true; }, 5);
  holder.Update();
  EXPECT_EQ(calls, 0) << "construction does not mark dirty";

  holder.SetData(6);
  holder.data(7);
  holder.Update();
  holder.Update();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(holder.data(), 7);
}

TEST(DirtyData, FailedActionIsRetriedOnEveryUpdateUntilItSucceeds) {
  int calls = 0;
  DirtyData<int> holder([&](const int&) { return ++calls >= 3; });
  holder.SetData(1);
  for (int update = 0; update < 5; ++update) {
    holder.Update();
  }
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(holder.IsDirty());
}

TEST(DirtyData, ThrowingActionIsRetried) {
  int calls = 0;
  DirtyData<int> holder([&](const int&) -> bool {
    if (++calls == 1) {
      throw std::runtime_error("not ready");
    }
    return true;
  });
  holder.SetData(1);
  EXPECT_THROW(holder.Update(), std::runtime_error);
  holder.Update();
  holder.Update();
  EXPECT_EQ(calls, 2);
}

TEST(DirtyData, ValueSetDuringTheActionIsNotLost) {
  std::vector<std::string> seen;
  DirtyData<std::string>* self = nullptr;
  DirtyData<std::string> holder([&](const std::string& value) {
    seen.push_back(value);
    if (value == "first") {
      self->SetData("second");
    }
    return true;
  });
  self = &holder;

  holder.SetData("first");
  holder.Update();
  holder.Update();
  holder.Update();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST(DirtyData, TwoAndThreeValuesArePassedInOrderAndEachSetterMarksDirty) {
  std::vector<std::tuple<int, std::string>> pairs;
  DirtyData<int, std::string> two(
      [&](const int& a, const std::string& b) {
        pairs.emplace_back(a, b);
        return true;
      },
      1, "one");
  two.SetData1(2);
  two.Update();
  two.SetData2("two");
  two.Update();
  EXPECT_EQ(pairs, (std::vector<std::tuple<int, std::string>>{{2, "one"}, {2, "two"}}));

  std::vector<std::tuple<int, float, std::string>> triples;
  DirtyData<int, float, std::string> three(
      [&](const int& a, const float& b, const std::string& c) {
        triples.emplace_back(a, b, c);
        return true;
      },
      1, 1.5f, "x");
  three.SetData1(2);
  three.Update();
  three.SetData2(2.5f);
  three.Update();
  three.SetData3("y");
  three.Update();
  three.Update();
  EXPECT_EQ(triples, (std::vector<std::tuple<int, float, std::string>>{
                         {2, 1.5f, "x"}, {2, 2.5f, "x"}, {2, 2.5f, "y"}}));
  EXPECT_EQ(three.data3(), "y");
}

TEST(DirtyData, EmptyActionIsRejected) {
  EXPECT_THROW(DirtyData<int>(nullptr), std::invalid_argument);
}

}  // namespace
