#pragma once
// Everything a task needs to await the framework's waits: `co_await 0.5f`, `co_await condition`,
// `co_await waitObject`, `co_await request`, and the awaiter classes behind them.
#include "QZUtility/awaiter/AAwaitableBase.h"
#include "QZUtility/awaiter/AssetBundleRequestExtend.h"
#include "QZUtility/awaiter/WaitConditionExtend.h"
#include "QZUtility/awaiter/WaitTimeExtend.h"
#include "QZUtility/awaiter/YieldInstructionExtend.h"
