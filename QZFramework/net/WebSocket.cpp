/*
 * Runs one scripted message connection over a WebSocket used as a byte stream. Connecting clears
 * the queues, installs _OnUpdate as a timer and starts the receive loop, which cuts the stream
 * into length-prefixed frames and queues their bodies. _OnUpdate decodes the queued bodies, by
 * registered description or as raw payloads, hands them to the script caller, and encodes the list
 * it returns into frames for the send loop. All of this shares one State, and after each network
 * wait the loops check that their socket is still the current one.
 */
#include "QZFramework/net/WebSocket.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "QZUtility/awaiter/WaitConditionExtend.h"
#include "QZUtility/log/Common.h"
#include "QZUtility/timer/Timer.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {
namespace {

using Bytes = WebSocket::Bytes;
using Client = engine::WebSocketClient;

// One description entry: a field name or a 32-bit number (a code or a code's parameter). As a
// label, the list shows the name, or the number.
struct Entry {
  bool isName = false;
  std::string name;
  int32_t value = 0;
};

// A description as registered, and, when it is made of plain fields only (no loops, no variants,
// no other codes), those fields, which decode straight through without the general walk.
struct Description {
  struct Field {
    int32_t code = 0;
    int32_t parameter = 0;   // STRING: the code of its length; FIX_STRING: its length
    ScriptList::Item label;  // the name (a view of the entry's) or the code
  };
  std::vector<Entry> entries;
  std::vector<Field> fields;  // their labels' names are views of `entries`: not copied
  bool flat = false;

  Description() = default;
  Description(const Description&) = delete;
};

// _lock covers status and _socket, receiveLock covers the receive queue with its byte count. The
// send queue, _isSending and the dictionary are used without a lock of their own, so sending,
// registering and decoding have to stay on one thread.
struct State {
  std::string host;
  std::string encoding = "utf-8";
  WebSocket::CloseProcess closeProcess;
  std::shared_ptr<ILuaSwitchCaller> messageSwitchCaller;
  WebSocket::GetMessageTypeFunction getMessageTypeFunction;
  WebSocket::ReceiveMessageProcess receiveMessageProcess;
  WebSocket::Settings settings;

  // Guards status and _socket. Recursive: a transition may start work that completes at once and
  // takes it again (the receive loop's first step).
  std::recursive_mutex _lock;
  NetworkStatus status = NetworkStatus::Closed;
  std::shared_ptr<Client> _socket;

  // Holds pieces, not whole messages: a two-byte length, then the message's parts in order. Pieces
  // of two messages must never interleave.
  std::deque<Bytes> _sendDataQueue;
  // True while a _SendLoopAsync is responsible for the queue, so that _Send does not start a
  // second one. A loop that ends with its connection leaves it set; the next successful connect
  // clears it.
  bool _isSending = false;
  // While this is not empty, the send loop throws it as a WebSocketError in place of sending.
  std::string failSendsForTests;

  std::mutex receiveLock;
  std::deque<Bytes> _receiveMessageQueue;
  // The sum of the queued bodies' sizes, without their length prefixes; it changes together with
  // the queue.
  std::size_t receiveQueueBytes = 0;

  // The described list of the last exchange, reused once Lua no longer holds it.
  std::shared_ptr<ScriptList> spareList;

  // The one payload still being put together from several frames. There is room for a single one,
  // so the sections of two messages cannot alternate.
  std::optional<MessageSection> _messageSection;
  using Actions = std::map<uint8_t, std::shared_ptr<const Description>>;
  // Message id, then action, then description. Action 0 doubles as the fallback for actions that
  // have no description of their own.
  std::map<int16_t, Actions> _processDictionary;
  // The last id looked up, until the next registration: runs of one id are the common case, and
  // the map's nodes never move.
  struct LookedUp {
    int16_t id = 0;
    const Actions* actions = nullptr;                          // null: none registered
    const std::shared_ptr<const Description>* only = nullptr;  // its only one, under action 0
  };
  std::optional<LookedUp> lookedUp;

  State() = default;
  State(const State&) = delete;
  // An engine going away ends the connection at once: pending operations fail, so the loops
  // waiting on them finish (and see Closed) instead of holding the client for ever.
  ~State() {
    std::shared_ptr<Client> socket;
    {
      std::lock_guard lock(_lock);
      status = NetworkStatus::Closed;
      socket = std::move(_socket);
    }
    // Disposed after the lock is released, with status already Closed, so that whatever the
    // disposal wakes finds the final state.
    if (socket) socket->Dispose();
  }
};

State& S() { return engine::EngineOwned<State>(); }

// ---- numbers -------------------------------------------------------------------------------------

// Lua's number as the 64-bit two's complement pattern the integer codes write: truncation toward
// zero; false when the value has no such result (NaN, infinite, beyond 64 bits).
bool ToBits(double v, uint64_t& bits) {
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  // Both bounds are powers of two, hence exact as doubles. Past them the casts below would be
  // undefined; the lower bound itself still fits.
  if (t >= 18446744073709551616.0 || t < -9223372036854775808.0) return false;
  // Negative values go through int64_t because converting a negative double straight to an
  // unsigned type is undefined. -1.5 truncates to -1 and gives 64 set bits.
  bits = t < 0 ? static_cast<uint64_t>(static_cast<int64_t>(t)) : static_cast<uint64_t>(t);
  return true;
}

// Writes the lowest `width` bytes, low byte first, so a value too large for its code wraps: 300
// written with width 1 leaves 44.
void PutLittle(Bytes& out, uint64_t bits, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Meant for number codes only: any other code would get the 8 of the 64-bit types, so callers
// check IsNumberCode first.
int NumberWidth(int32_t code) {
  switch (code) {
    case DataType::SBYTE:
    case DataType::BYTE: return 1;
    case DataType::INT16:
    case DataType::UINT16: return 2;
    case DataType::INT32:
    case DataType::UINT32:
    case DataType::FLOAT: return 4;
    default: return 8;
  }
}

// ---- decoding ------------------------------------------------------------------------------------

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read position in a frame body. It does not own the bytes, so the body must outlive it, and the
// start position must not exceed the body's size, or left() would wrap around.
class Reader {
 public:
  Reader(const Bytes& body, size_t pos) : data_(body.data()), size_(body.size()), pos_(pos) {}
  size_t left() const { return size_ - pos_; }
  [[gnu::always_inline]] const uint8_t* Take(size_t n) {
    // Compares with what is left instead of adding to pos_, so a huge n cannot overflow the test.
    // Nothing is consumed when it throws.
    if (n > left()) [[unlikely]]
      Short(n, pos_, left());
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint64_t Little(int width) {
    const uint8_t* p = Take(static_cast<size_t>(width));
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
  }
  // Codes 1 to 10 as a double.
  [[gnu::always_inline]] double Number(int32_t code) {
    switch (code) {
      case DataType::SBYTE: return Get<int8_t>();
      case DataType::BYTE: return Get<uint8_t>();
      case DataType::INT16: return Get<int16_t>();
      case DataType::UINT16: return Get<uint16_t>();
      case DataType::INT32: return Get<int32_t>();
      case DataType::UINT32: return Get<uint32_t>();
      // A double holds integers exactly up to 2^53; larger 64-bit values may be rounded, as
      // 9007199254740993 becomes 9007199254740992.
      case DataType::INT64: return static_cast<double>(Get<int64_t>());
      case DataType::UINT64: return static_cast<double>(Get<uint64_t>());
      case DataType::FLOAT: return Get<float>();
      default: return Get<double>();
    }
  }
  std::string_view Text(int64_t length) {
    // A zero or negative length is an empty text and consumes nothing. Otherwise the result is a
    // view into the frame body and is valid only as long as that body.
    if (length <= 0) return {};
    const uint8_t* p = Take(static_cast<size_t>(length));
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  }
  // A little-endian value (the byte order of every platform this runs on).
  template <class T>
  T Get() {
    static_assert(std::endian::native == std::endian::little);
    T v;
    // Fields follow each other without padding, so a value may start at any address; memcpy reads
    // it without needing alignment.
    std::memcpy(&v, Take(sizeof v), sizeof v);
    return v;
  }

 private:
  [[noreturn, gnu::cold, gnu::noinline]] static void Short(size_t n, size_t pos, size_t left) {
    throw DecodeError("needs " + std::to_string(n) + " bytes at " + std::to_string(pos) +
                      ", the frame has " + std::to_string(left) + " left");
  }

  // Plain values rather than the vector, so that a copy lives in registers (DecodeFlat).
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
};

// Keeps the low 32 bits, so 4294967295 becomes -1, which Text then takes as an empty string.
int32_t ToInt32(double v) {
  uint64_t bits = 0;
  if (!ToBits(v, bits)) throw DecodeError("a count or length that is no integer");
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// Relies on the number codes being one unbroken range. A code of another kind placed inside it
// would be read as a double by the default branch of Reader::Number.
bool IsNumberCode(int32_t code) { return code >= DataType::SBYTE && code <= DataType::DOUBLE; }

// A name is shown from the description itself (the list keeps the description).
void PushLabel(ScriptList& out, const Entry& label) {
  if (label.isName) out.push_view(label.name);
  else out.push_number(label.value);
}

// A STRING's length read with `code`, as ToInt32(in.Number(code)); codes up to UINT32 are exact
// as doubles, so they skip the round trip.
[[gnu::always_inline]] inline int32_t ReadLength(Reader& in, int32_t code) {
  switch (code) {
    case DataType::SBYTE: return in.Get<int8_t>();
    case DataType::BYTE: return in.Get<uint8_t>();
    case DataType::INT16: return in.Get<int16_t>();
    case DataType::UINT16: return in.Get<uint16_t>();
    case DataType::INT32: return in.Get<int32_t>();
    // Wraps as ToInt32 does, so that a flat description and the general walk agree on lengths
    // above INT32_MAX.
    case DataType::UINT32: return static_cast<int32_t>(in.Get<uint32_t>());
    default: return ToInt32(in.Number(code));
  }
}

// The fields of a flat description, as FieldDecoder would append them, into the 2 items per field
// at `p` (made with out.Extend).
void DecodeFlat(const Description& d, Reader& reader, ScriptList& out, ScriptList::Item* p) {
  // The caller's reader is moved on only at the end; if a field runs past the frame, the exception
  // leaves it where it was.
  Reader in = reader;
  for (const Description::Field& f : d.fields) {
    p[0] = f.label;
    switch (f.code) {
      case DataType::SBYTE: p[1] = ScriptList::Item::Number(in.Get<int8_t>()); break;
      case DataType::BYTE: p[1] = ScriptList::Item::Number(in.Get<uint8_t>()); break;
      case DataType::INT16: p[1] = ScriptList::Item::Number(in.Get<int16_t>()); break;
      case DataType::UINT16: p[1] = ScriptList::Item::Number(in.Get<uint16_t>()); break;
      case DataType::INT32: p[1] = ScriptList::Item::Number(in.Get<int32_t>()); break;
      case DataType::UINT32: p[1] = ScriptList::Item::Number(in.Get<uint32_t>()); break;
      case DataType::STRING: p[1] = out.Stored(in.Text(ReadLength(in, f.parameter))); break;
      case DataType::FIX_STRING: p[1] = out.Stored(in.Text(f.parameter)); break;
      default: p[1] = ScriptList::Item::Number(in.Number(f.code));
    }
    p += 2;
  }
  reader = in;
}

// The general walk, for descriptions with loops and variants. It emits labels, values and
// structure codes in one list. For "list", LOOP_BEGIN, BYTE, "x", BYTE, LOOP_END and the bytes 2,
// 5, 6 the result is LOOP_BEGIN, "list", "x", 5, LOOP_NEXT, "x", 6, LOOP_END: the first byte is
// the count, and each LOOP_NEXT sends the walk back to "x".
class FieldDecoder {
 public:
  FieldDecoder(const std::vector<Entry>& d, Reader& in, ScriptList& out, size_t budget)
      : d_(d), in_(in), out_(out), budget_(budget) {}

  void Run() {
    for (pos_ = 0; pos_ < d_.size(); ++pos_) {
      const Entry* label = &d_[pos_];
      // An entry without a name is its own label, so the list shows its code. A name with nothing
      // after it ends the walk.
      if (label->isName && ++pos_ >= d_.size()) break;
      Step(d_[pos_].value, *label);
    }
  }

 private:
  // Moves pos_ onto the parameter, so that Run's increment then passes it and does not take it for
  // a field.
  int32_t Parameter() {
    if (++pos_ >= d_.size()) throw DecodeError("the description ends before a parameter");
    return d_[pos_].value;
  }
  void Room() {
    // The count of a loop comes from the stream, and a loop whose body reads no bytes never runs
    // out of frame. This bound is what stops such a loop from filling memory.
    if (out_.size() >= budget_) throw DecodeError("more values than the frame's size allows");
  }
  void Append(double v) {
    Room();
    out_.push_number(v);
  }
  void AppendLabel(const Entry& label) {
    Room();
    PushLabel(out_, label);
  }
  // A count, a length or a selector read from the stream with `code`.
  int32_t ReadInt(int32_t code) {
    // Checked because Reader::Number would read any unknown code as an 8-byte double and shift
    // everything after it.
    if (!IsNumberCode(code)) throw DecodeError("type " + std::to_string(code) + " is no number");
    return ToInt32(in_.Number(code));
  }
  void AppendValue(int32_t code) {
    Room();
    if (IsNumberCode(code)) out_.push_number(in_.Number(code));
    else if (code == DataType::STRING) out_.push_text(in_.Text(ReadInt(Parameter())));
    else if (code == DataType::FIX_STRING) out_.push_text(in_.Text(Parameter()));
    else out_.push_nil();
  }

  // step_ decides what an entry means. After STRUCT_BEGIN (Begin) entries are passed over until
  // the variant whose number equals selector_; inside it (TypeBegin) fields decode normally; after
  // its STRUCT_TYPE_END (TypeEnd) the other variants are passed over up to STRUCT_END. With
  // variants 1 ("a", BYTE) and 2 ("b", BYTE), a BYTE selector and the bytes 2, 9, variant 1 reads
  // nothing and "b" gets 9.
  void Step(int32_t code, const Entry& label) {
    if (step_ == StructStep::Begin) {
      if (code == DataType::FIX_STRING) {
        // The parameter of a FIX_STRING is a plain length that could equal a structure code, so it
        // is stepped over and not examined as an entry.
        ++pos_;
      } else if (code == DataType::STRUCT_TYPE_BEGIN) {
        if (Parameter() == selector_) {
          AppendLabel(label);
          step_ = StructStep::TypeBegin;
        }
      }
      return;
    }
    if (step_ == StructStep::TypeEnd) {
      if (code == DataType::FIX_STRING || code == DataType::STRUCT_TYPE_BEGIN) {
        ++pos_;
      } else if (code == DataType::STRUCT_END) {
        if (selectors_.empty()) {
          step_ = StructStep::None;
        } else {
          // This struct was nested in a variant of another one: the outer selector returns and the
          // walk goes on inside that outer variant.
          selector_ = selectors_.back();
          selectors_.pop_back();
          step_ = StructStep::TypeBegin;
        }
        Append(DataType::STRUCT_END);
      }
      return;
    }
    switch (code) {
      case DataType::LOOP_BEGIN:
      case DataType::LOOP_BEGIN_TIMES: {
        const int32_t parameter = Parameter();
        // For LOOP_BEGIN the parameter is the code with which the count is read from the frame;
        // for LOOP_BEGIN_TIMES it is the count itself.
        const int32_t count = code == DataType::LOOP_BEGIN ? ReadInt(parameter) : parameter;
        // Saves the enclosing loop, which LOOP_END takes back when the inner one is done.
        if (loop_) loops_.push_back(*loop_);
        // Stores the position of the parameter, not of the first body entry: after a jump back,
        // Run's increment lands on the body.
        loop_ = LoopData{count, static_cast<int32_t>(pos_)};
        Append(DataType::LOOP_BEGIN);
        AppendLabel(label);
        return;
      }
      case DataType::LOOP_END:
        if (!loop_) throw DecodeError("a loop end without a loop");
        // loopTimes - 1 < 1, without overflowing a count of INT32_MIN from the stream.
        if (loop_->loopTimes < 2) {
          Append(DataType::LOOP_END);
          if (loops_.empty()) {
            loop_.reset();
          } else {
            loop_ = loops_.back();
            loops_.pop_back();
          }
        } else {
          --loop_->loopTimes;
          Append(DataType::LOOP_NEXT);
          pos_ = static_cast<size_t>(loop_->loopBeginIndex);
        }
        return;
      case DataType::STRUCT_BEGIN: {
        // Only a struct opened inside a chosen variant has an outer selector worth keeping; at the
        // top level the old value is stale.
        if (step_ == StructStep::TypeBegin) selectors_.push_back(selector_);
        selector_ = ReadInt(Parameter());
        Append(DataType::STRUCT_BEGIN);
        AppendLabel(label);
        Append(selector_);
        step_ = StructStep::Begin;
        return;
      }
      case DataType::STRUCT_TYPE_END: step_ = StructStep::TypeEnd; return;
      default:
        // A loop with a count of 0 or less still has its entries walked once to find its LOOP_END,
        // but plain fields read and append nothing. The length of a FIX_STRING is skipped by hand;
        // the length code of a STRING comes up as an entry of its own and is passed over here too.
        if (loop_ && loop_->loopTimes < 1) {
          if (code == DataType::FIX_STRING) ++pos_;
          return;
        }
        AppendLabel(label);
        AppendValue(code);
    }
  }

  const std::vector<Entry>& d_;
  Reader& in_;
  ScriptList& out_;
  // Compared with the size of the whole list, so it has to include the items that were there
  // before this message.
  size_t budget_;
  size_t pos_ = 0;
  StructStep step_ = StructStep::None;
  // The innermost open loop; the ones around it wait in loops_, outermost first. A loopTimes of 1
  // means the last pass.
  std::optional<LoopData> loop_;
  std::vector<LoopData> loops_;
  int32_t selector_ = 0;
  std::vector<int32_t> selectors_;
};

// Entries as numbers truncated to 32 bits, or names; false for anything else, or a number with
// no integer value (NaN, infinite, beyond 64 bits).
bool Compile(const ScriptArray& array, Description& description) {
  auto& entries = description.entries;
  for (const ScriptValue& item : array) {
    if (const auto* name = item.get_if<std::string>()) {
      entries.push_back({true, *name, 0});
      continue;
    }
    const double* number = item.get_if<double>();
    uint64_t bits = 0;
    if (!number || !ToBits(*number, bits)) return false;
    entries.push_back({false, {}, static_cast<int32_t>(static_cast<uint32_t>(bits))});
  }
  // Flat: every entry is [name] code [parameter], the codes numbers or strings whose parameters
  // FieldDecoder would take as they are (a trailing name is passed over, as there).
  description.flat = true;
  // This pass starts only when entries is complete: the labels are views of its names, and a
  // growing vector could move them. "name", STRING, UINT16, INT32 gives two fields, a STRING with
  // the parameter UINT16 labelled "name", and an INT32 labelled with its own code.
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t label = i;
    if (entries[i].isName && ++i >= entries.size()) break;
    const int32_t code = entries[i].value;
    const bool text = code == DataType::STRING || code == DataType::FIX_STRING;
    const bool parameterOk = text && i + 1 < entries.size() && !entries[i + 1].isName &&
                             (code == DataType::FIX_STRING || IsNumberCode(entries[i + 1].value));
    if (entries[i].isName || (!IsNumberCode(code) && !parameterOk)) {
      description.flat = false;
      // One entry outside the simple form sends the whole description to FieldDecoder, so the
      // fields gathered so far are discarded.
      description.fields.clear();
      break;
    }
    // Found by the saved index, since reading a parameter below moves i on.
    const Entry& l = entries[label];
    description.fields.push_back(
        {code, text ? entries[++i].value : 0,
         l.isName ? ScriptList::Item::View(l.name) : ScriptList::Item::Number(l.value)});
  }
  return true;
}

// Every valid message fits: a byte read gives at most 4 entries (a loop of zero iterations whose
// count is one byte: 200, label, 203, 202), and what reads nothing is bounded by the description.
size_t ValueBudget(size_t bodyBytes, size_t descriptionEntries) {
  // A body of 10 bytes with a description of 5 entries may give 40 + 80 + 16 = 136 values.
  return 4 * bodyBytes + 16 * descriptionEntries + 16;
}

ScriptValue PayloadValue(const Bytes* payload) {
  // The hook, when set, also sees the frames without a payload, as a null pointer; without the
  // hook these give an empty value.
  if (WebSocket::getLuaBufferFunction) return WebSocket::getLuaBufferFunction(payload);
  if (!payload) return {};
  return ScriptValue(ScriptBytes{*payload});
}

void AppendAll(const ScriptList& list, ScriptArray& out) {
  out.reserve(out.size() + list.size());
  for (size_t i = 0; i < list.size(); ++i) out.push_back(ValueAt(list, i));
}

// Takes the id and action by value because a caller passes fields of the very section that is
// reset here.
void DropSection(int16_t id, uint8_t action) {
  Common::LogError("消息({0})行为({1})不完整", id, action);
  S()._messageSection.reset();
}

// After the id comes an action byte whose top bit marks a section; a section then has a 4-byte
// total and its part of the payload. With a total of 1000 and parts of 600 and 400, the first
// frame is only stored, and the second completes the payload and delivers it.
void DecodePayload(const Bytes& body, int16_t id, std::shared_ptr<ScriptArray>& payloads) {
  auto& s = S();
  if (body.size() < 3) {
    Common::LogWarning("a frame of {0} bytes ends before its action, dropped", body.size());
    return;
  }
  const uint8_t actionByte = body[2];
  std::optional<Bytes> payload;
  uint8_t action = actionByte;
  if (actionByte & 0x80) {
    action = actionByte & 0x7f;
    if (body.size() < 7) {
      Common::LogWarning("a frame of {0} bytes ends before its section total, dropped",
                         body.size());
      return;
    }
    const uint32_t total = static_cast<uint32_t>(Reader(body, 3).Little(4));
    auto& section = s._messageSection;
    // A section of another message means the stored one will not be completed: the stored part and
    // the current frame are both dropped.
    if (section && (section->messageId != id || section->action != action))
      return DropSection(section->messageId, section->action);
    // Tested before anything is stored, so the total announced by a frame cannot make the buffer
    // grow past the setting.
    if (total > s.settings.maxSectionTotal) return DropSection(id, action);
    if (!section) section = MessageSection{{}, total, 0, id, action};
    const size_t rest = body.size() - 7;
    // Each section must repeat the same total. The sum is made in 64 bits, so it cannot wrap
    // before the comparison.
    if (section->total != total || static_cast<uint64_t>(section->fillSize) + rest > total)
      return DropSection(id, action);
    section->buffer.insert(section->buffer.end(), body.begin() + 7, body.end());
    section->fillSize += static_cast<int32_t>(rest);
    if (static_cast<uint32_t>(section->fillSize) < total) return;
    payload = std::move(section->buffer);
    section.reset();
  } else if (body.size() > 3) {
    payload.emplace(body.begin() + 3, body.end());
  }
  // Created with the first payload, so the pointer stays null when no payload arrived.
  if (!payloads) payloads = std::make_shared<ScriptArray>();
  // The reverse of SendProtobuf: id PROTOBUF_BEGIN + 2 with action 44 gives 2 * 128 + 44 = 300.
  // The list holds such a number followed by its payload.
  payloads->emplace_back(static_cast<double>((id - WebSocket::PROTOBUF_BEGIN) * 128 + action));
  payloads->emplace_back(PayloadValue(payload ? &*payload : nullptr));
}

void DecodeDescribed(const Bytes& body, int16_t id, ScriptList& described) {
  auto& s = S();
  if (!s.lookedUp || s.lookedUp->id != id) {
    State::LookedUp l{id};
    if (const auto found = s._processDictionary.find(id); found != s._processDictionary.end()) {
      l.actions = &found->second;
      if (l.actions->size() == 1 && l.actions->begin()->first == 0)
        l.only = &l.actions->begin()->second;
    }
    // An id without any registration is remembered too, with null actions, so a run of unknown
    // messages also costs one search.
    s.lookedUp = l;
  }
  const State::Actions* actions = s.lookedUp->actions;
  // A message registered under action 0 alone has no action byte on the wire: its fields start at
  // byte 2 instead of 3.
  const bool noActionByte = s.lookedUp->only != nullptr;
  if (!noActionByte && body.size() < 3) {
    Common::LogWarning("a frame of {0} bytes ends before its action, dropped", body.size());
    return;
  }
  const uint8_t action = noActionByte ? 0 : body[2];
  const std::shared_ptr<const Description>* description = s.lookedUp->only;
  if (actions && !description) {
    auto a = actions->find(action);
    if (a == actions->end()) a = actions->find(0);
    if (a != actions->end()) description = &a->second;
  }
  const ScriptList::Mark mark = described.mark();
  // An unregistered message is reported by id and action alone, without values and without a
  // MESSAGE_END.
  if (!description) {
    described.push_number(id);
    described.push_number(action);
    return;
  }
  try {
    const Description& d = **description;
    // The labels pushed below are views of the description's names, so the list has to hold the
    // description for as long as it lives.
    described.Keep(*description);
    Reader in(body, noActionByte ? 2 : 3);
    if (d.flat) {
      // Id, action, the fields, the end, placed in one go (every flat message fits the bound).
      const size_t n = d.fields.size();
      ScriptList::Item* p = described.Extend(3 + 2 * n);
      p[0] = ScriptList::Item::Number(id);
      p[1] = ScriptList::Item::Number(action);
      DecodeFlat(d, in, described, p + 2);
      p[2 + 2 * n] = ScriptList::Item::Number(DataType::MESSAGE_END);
      return;
    }
    described.push_number(id);
    described.push_number(action);
    const size_t budget = mark.items + 2 + ValueBudget(body.size(), d.entries.size());
    FieldDecoder(d.entries, in, described, budget).Run();
    // Reaching the budget exactly is refused as well, which leaves a place for the MESSAGE_END.
    if (described.size() >= budget) throw DecodeError("more values than the frame's size allows");
    described.push_number(DataType::MESSAGE_END);
  } catch (const std::exception& e) {
    // Removes the half-decoded message, so scripts see whole messages only. Later frames are not
    // affected, as their limits come from the length prefix.
    described.Rewind(mark);
    Common::LogError("消息({0},{1})出现了异常", id, action);
    std::cout << "message (" << id << "," << static_cast<int>(action) << "): " << e.what()
              << std::endl;
  }
}

// ---- connection ----------------------------------------------------------------------------------

engine::Task<> _DoCloseAsync(bool byClient);

// May be called with _lock held: the close takes it again, which the recursive mutex allows.
void StartClose(bool byClient) {
  // Fire and forget: the close finishes on its own.
  [[maybe_unused]] auto task = _DoCloseAsync(byClient);
}

// Reads exactly buffer.size() bytes of the current connection.
engine::Task<bool> _ReceiveBufferAsync(Bytes& buffer) {
  auto& s = S();
  size_t cursor = 0;
  while (cursor < buffer.size()) {
    std::shared_ptr<Client> socket;
    {
      std::lock_guard lock(s._lock);
      // A copy of the pointer keeps the client alive during the wait, even if a close takes it out
      // of the State meanwhile.
      socket = s._socket;
    }
    if (!socket) co_return false;
    size_t received = 0;
    bool failed = false;
    try {
      // A receive may deliver only a part. If 100 bytes are wanted and 60 arrive, the next turn
      // asks for the 40 behind them.
      received = co_await socket->ReceiveAsync(std::span(buffer).subspan(cursor));
    } catch (const std::exception&) {
      failed = true;
    }
    {
      std::lock_guard lock(s._lock);
      // The connection may have been closed or replaced during the wait. Then this loop just ends;
      // closing here would hit the newer connection.
      if (s.status != NetworkStatus::Connected || s._socket != socket) co_return false;
      // The span is not empty here, so zero bytes mean the end of the stream and are treated like
      // a failure.
      if (failed || received == 0) {
        StartClose(false);
        co_return false;
      }
    }
    cursor += received;
  }
  co_return true;
}

engine::Task<> _DoReceiveAsync() {
  auto& s = S();
  for (;;) {
    Bytes head(WebSocket::HEAD_LENGTH);
    if (!co_await _ReceiveBufferAsync(head)) co_return;
    // The length is little-endian and counts its own two bytes: 07 00 announces a body of 5 bytes.
    const int length = head[0] | (head[1] << 8);
    if (length < WebSocket::HEAD_LENGTH) {
      Common::LogError("消息长度解析出错");
      // Nothing after a bad length can be framed again: the connection is of no more use.
      StartClose(false);
      co_return;
    }
    Bytes body(static_cast<size_t>(length - WebSocket::HEAD_LENGTH));
    if (!body.empty() && !co_await _ReceiveBufferAsync(body)) co_return;
    bool over = false;
    {
      std::lock_guard lock(s.receiveLock);
      // Tested before the body is added, so the queue never goes over the limit.
      if (s.receiveQueueBytes + body.size() > s.settings.maxReceiveQueueBytes) {
        over = true;
      } else {
        s.receiveQueueBytes += body.size();
        s._receiveMessageQueue.push_back(std::move(body));
      }
    }
    // Acted on after receiveLock is released, because closing can call the scripts' closeProcess.
    if (over) {
      Common::LogError("the receive queue is over {0} bytes; closing the connection",
                       s.settings.maxReceiveQueueBytes);
      StartClose(false);
      co_return;
    }
  }
}

engine::Task<> _SendLoopAsync() {
  auto& s = S();
  for (;;) {
    Bytes message;
    message.reserve(WebSocket::DEFAULT_BUFFER_LENGTH);
    // Joins waiting pieces into one send while they fit. The cut may fall inside a message, which
    // does no harm because the protocol frames by its own length prefix and not by sends.
    while (!s._sendDataQueue.empty() &&
           message.size() + s._sendDataQueue.front().size() <= WebSocket::DEFAULT_BUFFER_LENGTH) {
      const Bytes& piece = s._sendDataQueue.front();
      message.insert(message.end(), piece.begin(), piece.end());
      s._sendDataQueue.pop_front();
    }
    // A piece longer than the buffer goes out alone.
    if (message.empty() && !s._sendDataQueue.empty()) {
      message = std::move(s._sendDataQueue.front());
      s._sendDataQueue.pop_front();
    }
    std::shared_ptr<Client> socket;
    {
      std::lock_guard lock(s._lock);
      socket = s._socket;
    }
    if (!socket) co_return;
    try {
      if (!s.failSendsForTests.empty()) throw engine::WebSocketError(s.failSendsForTests);
      co_await socket->SendAsync(std::move(message));
    } catch (const std::exception& e) {
      Common::LogWarning(std::string(e.what()) + "\r\n" + typeid(e).name());
      // Sending is over for this connection; a connection that cannot send is closed, so that
      // the scripts learn of it (closeProcess(false)) instead of waiting on a dead one.
      std::lock_guard lock(s._lock);
      // Closes only the connection this loop was sending on, not one that has replaced it during
      // the wait.
      if (s._socket == socket && s.status == NetworkStatus::Connected) StartClose(false);
      co_return;
    }
    {
      std::lock_guard lock(s._lock);
      // Leaves _isSending alone: after a reconnect it may already belong to the new connection's
      // loop.
      if (s._socket != socket || s.status != NetworkStatus::Connected) co_return;
    }
    // There is no wait between this test and clearing the flag, so a piece queued later finds the
    // flag false and starts a new loop.
    if (s._sendDataQueue.empty()) {
      s._isSending = false;
      co_return;
    }
  }
}

engine::Task<> _DoCloseAsync(bool byClient) {
  auto& s = S();
  std::shared_ptr<Client> socket;
  {
    std::lock_guard lock(s._lock);
    // The first close to get here sets Closed, and later ones return at once, so closeProcess is
    // not called twice for one connection.
    if (s.status == NetworkStatus::Closed) co_return;
    if (s.status == NetworkStatus::Connected)
      Util::RemoveTimer(TimerProcess(&WebSocket::_OnUpdate));
    s.status = NetworkStatus::Closed;
    // From here on only the local pointer is used. As status is already Closed, a new connection
    // may start while the closing handshake is still being awaited.
    socket = std::move(s._socket);
  }
  if (socket && byClient) {
    try {
      co_await socket->CloseAsync();
    } catch (const std::exception& e) {
      Common::LogWarning(std::string(e.what()) + "\r\n" + typeid(e).name());
      socket->Dispose();
      co_return;
    }
  }
  if (socket) socket->Dispose();
  // Called through a copy, so that the callback may replace closeProcess while it runs.
  const WebSocket::CloseProcess process = s.closeProcess;
  if (process) {
    try {
      process(byClient);
    } catch (const std::exception& e) {
      Common::LogException(e);
    }
  }
}

// Nobody awaits this task, so an exception from the callback is logged here. The callback is taken
// by value so that it lives in the coroutine during the wait.
engine::Task<> ConnectRoutine(WebSocket::ConnectProcess connectProcess) {
  const bool ok = co_await WebSocket::ConnectAsync();
  try {
    connectProcess(ok);
  } catch (const std::exception& e) {
    Common::LogException(e);
  }
}

}  // namespace

// ---- state ---------------------------------------------------------------------------------------

WebSocket::Settings& WebSocket::settings() { return S().settings; }
const std::string& WebSocket::host() { return S().host; }
void WebSocket::set_host(std::string value) { S().host = std::move(value); }
const std::string& WebSocket::encoding() { return S().encoding; }
void WebSocket::set_encoding(const std::string& value) {
  std::string lower = value;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Both spellings are stored as "utf-8"; any other value is logged and leaves the setting
  // unchanged.
  if (lower != "utf-8" && lower != "utf8") {
    Common::LogError("WebSocket.encoding: only UTF-8 is supported, not \"{0}\"", value);
    return;
  }
  S().encoding = "utf-8";
}
const WebSocket::CloseProcess& WebSocket::closeProcess() { return S().closeProcess; }
void WebSocket::set_closeProcess(CloseProcess value) { S().closeProcess = std::move(value); }
const std::shared_ptr<ILuaSwitchCaller>& WebSocket::messageSwitchCaller() {
  return S().messageSwitchCaller;
}
void WebSocket::set_messageSwitchCaller(std::shared_ptr<ILuaSwitchCaller> value) {
  S().messageSwitchCaller = std::move(value);
}
const WebSocket::GetMessageTypeFunction& WebSocket::getMessageTypeFunction() {
  return S().getMessageTypeFunction;
}
void WebSocket::set_getMessageTypeFunction(GetMessageTypeFunction value) {
  S().getMessageTypeFunction = std::move(value);
}
const WebSocket::ReceiveMessageProcess& WebSocket::receiveMessageProcess() {
  return S().receiveMessageProcess;
}
void WebSocket::set_receiveMessageProcess(ReceiveMessageProcess value) {
  S().receiveMessageProcess = std::move(value);
}
void WebSocket::FailSendsForTests(std::string error) { S().failSendsForTests = std::move(error); }
// A snapshot: without holding _lock the caller may find it outdated at once, which is why the
// loops test the field under the lock.
NetworkStatus WebSocket::status() {
  auto& s = S();
  std::lock_guard lock(s._lock);
  return s.status;
}

// ---- connection ----------------------------------------------------------------------------------

engine::Task<bool> WebSocket::ConnectAsync() {
  const NetworkStatus now = status();
  if (now == NetworkStatus::Connected) co_return true;
  // A second caller joins the attempt in progress and shares its outcome instead of starting
  // another one.
  if (now == NetworkStatus::Connecting) {
    co_await WaitConditionExtend::GetAwaiter(
        WaitCondition(+[] { return status() != NetworkStatus::Connecting; }));
    co_return status() == NetworkStatus::Connected;
  }
  co_return co_await _ConnectAsync();
}

void WebSocket::Connect(ConnectProcess connectProcess) {
  if (!connectProcess || connectProcess.IsNoOp()) {
    Common::LogError("参数错误");
    return;
  }
  [[maybe_unused]] auto task = ConnectRoutine(std::move(connectProcess));
}

void WebSocket::Close() {
  auto& s = S();
  std::shared_ptr<Client> cancelled;
  {
    std::lock_guard lock(s._lock);
    if (s.status == NetworkStatus::Connecting) {
      // Taking the socket out is the sign of cancellation: _ConnectAsync compares it with its own
      // and returns false. A connection that never opened does not get a closeProcess call.
      cancelled = std::move(s._socket);
      s.status = NetworkStatus::Closed;
    } else if (s.status == NetworkStatus::Connected) {
      StartClose(true);
    }
  }
  // The pending connect fails at once and finds itself cancelled.
  if (cancelled) cancelled->Dispose();
}

engine::Task<bool> WebSocket::_ConnectAsync() {
  auto& s = S();
  {
    std::lock_guard lock(s._lock);
    if (s.status != NetworkStatus::Closed) {
      Common::LogError("网络不是关闭状态");
      co_return false;
    }
    if (s.host.empty()) {
      Common::LogError("没有设置主机地址");
      co_return false;
    }
  }
  auto local = std::make_shared<Client>(s.settings.client);
  {
    std::lock_guard lock(s._lock);
    s.status = NetworkStatus::Connecting;
    // Published before the wait, so that Close can reach the pending attempt.
    s._socket = local;
  }
  try {
    co_await local->ConnectAsync(s.host);
  } catch (const std::exception& e) {
    bool cancelled;
    {
      std::lock_guard lock(s._lock);
      cancelled = s._socket != local;
    }
    // After a cancellation the failure is expected and is not logged.
    if (!cancelled) Common::LogException(e);
  }
  std::unique_lock lock(s._lock);
  // Someone else now decides about status and _socket, so only this attempt's own client is
  // disposed.
  if (s._socket != local) {
    lock.unlock();
    local->Dispose();
    co_return false;
  }
  if (s.status != NetworkStatus::Connecting) co_return false;
  // A failed attempt also ends here, since its exception was only logged above.
  if (local->state() != engine::WebSocketState::Open) {
    s._socket.reset();
    s.status = NetworkStatus::Closed;
    lock.unlock();
    local->Dispose();
    co_return false;
  }
  s.status = NetworkStatus::Connected;
  // Pieces left from the previous connection may be the tail of a message and would break the
  // framing of the new stream.
  s._sendDataQueue.clear();
  s._isSending = false;
  {
    std::lock_guard queueLock(s.receiveLock);
    s._receiveMessageQueue.clear();
    s.receiveQueueBytes = 0;
  }
  // Installed before the receive loop starts: if that loop fails in its first step, the close
  // removes the timer, which must already be there.
  Util::AddTimer(TimerProcess(&WebSocket::_OnUpdate), 0);
  [[maybe_unused]] auto receive = _DoReceiveAsync();
  co_return true;
}

void WebSocket::_Send(std::vector<Bytes> dataList) {
  auto& s = S();
  // Nothing to send on: a queue kept now would only grow, and the next connection starts empty.
  if (status() != NetworkStatus::Connected) return;
  // The length counts its own bytes, so at most 65533 bytes remain for the pieces.
  size_t length = HEAD_LENGTH;
  for (const auto& piece : dataList) length += piece.size();
  if (length > 0xffff) {
    // Its length would wrap and desynchronise the stream for everything after it.
    Common::LogError("an outgoing message of {0} bytes is over the frame limit of 65535; dropped",
                     length);
    return;
  }
  // Low byte first: a length of 300 is sent as 2C 01.
  s._sendDataQueue.push_back({static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
  for (auto& piece : dataList) s._sendDataQueue.push_back(std::move(piece));
  // The running loop takes the new pieces from the queue after its current send.
  if (s._isSending) return;
  s._isSending = true;
  [[maybe_unused]] auto task = _SendLoopAsync();
}

// ---- protocol ------------------------------------------------------------------------------------

void WebSocket::RegisterMessageProcess(int16_t messageId, uint8_t action,
                                       const ScriptValue& dataStruct) {
  ScriptArrayPtr array;
  if (luaTable2ArrayFunction) array = luaTable2ArrayFunction(dataStruct);
  else if (const auto* a = dataStruct.get_if<ScriptArrayPtr>()) array = *a;
  if (!array) {
    Common::LogError("参数错误");
    return;
  }
  auto description = std::make_shared<Description>();
  if (!Compile(*array, *description)) {
    Common::LogError("消息编号({0})行为编号({1})的描述有无效的条目", messageId, action);
    return;
  }
  // The remembered lookup says whether a message has only its action 0, and a second action would
  // make that untrue.
  S().lookedUp.reset();
  auto& actions = S()._processDictionary[messageId];
  // The first registration stays; a repeated one is logged and refused.
  if (actions.contains(action)) {
    Common::LogError("消息编号({0})行为编号({1})已被注册", messageId, action);
    return;
  }
  actions.emplace(action, std::move(description));
}

// Command 300 is sent as id PROTOBUF_BEGIN + 2, low byte first, then the action byte 44. An empty
// buffer adds no piece, so the message is those three bytes.
void WebSocket::SendProtobuf(int32_t cmd, const Bytes& buffer) {
  const auto id = static_cast<int16_t>(cmd / 128 + PROTOBUF_BEGIN);
  std::vector<Bytes> pieces;
  pieces.push_back({static_cast<uint8_t>(id), static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8),
                    static_cast<uint8_t>(cmd % 128)});
  if (!buffer.empty()) pieces.push_back(buffer);
  _Send(std::move(pieces));
}

// `body` comes without its length prefix. The id is a signed 16-bit number, so FF FF is -1; its
// value alone decides between ignoring, payload and description.
void WebSocket::_DecodeFrame(const Bytes& body, ScriptList& described,
                             std::shared_ptr<ScriptArray>& payloads) {
  if (body.size() < 2) {
    Common::LogWarning("a frame of {0} bytes ends before its message id, dropped", body.size());
    return;
  }
  const auto id = static_cast<int16_t>(body[0] | (body[1] << 8));
  if (id == IGNORED_MESSAGE_ID) return;
  if (id >= PROTOBUF_BEGIN && id <= PROTOBUF_END) DecodePayload(body, id, payloads);
  else DecodeDescribed(body, id, described);
}

void WebSocket::_DecodeFrame(const Bytes& body, ScriptArray& described,
                             std::shared_ptr<ScriptArray>& payloads) {
  ScriptList list;
  _DecodeFrame(body, list, payloads);
  AppendAll(list, described);
}

bool WebSocket::_DecodeFields(const ScriptArray& description, const Bytes& fields,
                              ScriptArray& out) {
  // Declared before the list, whose labels are views of its names, so that it is destroyed after
  // it.
  Description compiled;
  if (!Compile(description, compiled)) return false;
  ScriptList list;
  // Everything goes into the local list first, so `out` is unchanged when decoding fails.
  try {
    Reader in(fields, 0);
    if (compiled.flat) DecodeFlat(compiled, in, list, list.Extend(2 * compiled.fields.size()));
    else
      FieldDecoder(compiled.entries, in, list, ValueBudget(fields.size(), compiled.entries.size()))
          .Run();
  } catch (const std::exception&) {
    return false;
  }
  AppendAll(list, out);
  return true;
}

namespace {

// One outgoing message being built from the returned list; `dropped` once a value had no defined
// encoding, until its MESSAGE_END.
struct Outgoing {
  std::vector<Bytes> pieces;
  bool dropped = false;
};

// Numbers get up to 14 significant digits, so 3.0 becomes "3". Values that are neither text, bytes
// nor number give an empty text.
std::string TextOf(const ScriptValue& v) {
  if (const auto* t = v.get_if<std::string>()) return *t;
  if (const auto* b = v.get_if<ScriptBytes>()) return std::string(b->bytes.begin(), b->bytes.end());
  if (const auto* n = v.get_if<double>()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", *n);
    return buf;
  }
  return {};
}

}  // namespace

namespace {

// The messages of a returned list, each as its pieces (one per value).
std::vector<std::vector<Bytes>> EncodePieces(const ScriptArray& values) {
  std::vector<std::vector<Bytes>> frames;
  Outgoing out;
  // Logs only the first reason for each message; the index is shown counting from 1, as in Lua.
  auto refuse = [&](size_t index, const char* why) {
    if (!out.dropped)
      Common::LogError("outgoing value {0}: {1}; its message is not sent", index + 1, why);
    out.dropped = true;
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const double* codeValue = values[i].get_if<double>();
    uint64_t codeBits = 0;
    // An entry that cannot be a code is passed over alone, and the next one is tried as a code.
    if (!codeValue || !ToBits(*codeValue, codeBits)) continue;
    const auto code = static_cast<int32_t>(static_cast<uint32_t>(codeBits));
    const ScriptValue none;
    // Steps i onto the value, so the loop goes on with the next code. Past the end it gives an
    // empty value, which a number refuses and a string takes as empty text.
    auto next = [&]() -> const ScriptValue& { return ++i < values.size() ? values[i] : none; };
    if (IsNumberCode(code)) {
      const ScriptValue& v = next();
      const double* n = v.get_if<double>();
      if (!n) {
        refuse(i, "a number was expected");
        continue;
      }
      Bytes piece;
      if (code == DataType::FLOAT) {
        PutLittle(piece, std::bit_cast<uint32_t>(static_cast<float>(*n)), 4);
      } else if (code == DataType::DOUBLE) {
        PutLittle(piece, std::bit_cast<uint64_t>(*n), 8);
      } else {
        uint64_t bits = 0;
        if (!ToBits(*n, bits)) {
          refuse(i, "NaN, an infinity or a number beyond 64 bits has no integer encoding");
          continue;
        }
        PutLittle(piece, bits, NumberWidth(code));
      }
      out.pieces.push_back(std::move(piece));
    } else if (code == DataType::STRING) {
      const std::string text = TextOf(next());
      Bytes piece;
      // A string is written with a 16-bit length before it: "abc" gives 03 00 61 62 63.
      PutLittle(piece, static_cast<uint16_t>(text.size()), 2);
      piece.insert(piece.end(), text.begin(), text.end());
      out.pieces.push_back(std::move(piece));
    } else if (code == DataType::FIX_STRING) {
      const double* n = next().get_if<double>();
      uint64_t bits = 0;
      if (!n || !ToBits(*n, bits)) {
        refuse(i, "a fixed string needs a length");
        // The text is still consumed, or it would be read as the next code.
        next();
        continue;
      }
      const size_t length = static_cast<uint16_t>(bits);
      const std::string text = TextOf(next());
      // Starts filled with zeros: length 5 with "abc" gives 61 62 63 00 00, and a longer text is
      // cut to the length.
      Bytes piece(length, 0);
      std::memcpy(piece.data(), text.data(), std::min(length, text.size()));
      out.pieces.push_back(std::move(piece));
    } else if (code == DataType::MESSAGE_END) {
      // Only a MESSAGE_END completes a message; values after the last one are not returned. The
      // reset below also clears `dropped`, so one refused message does not affect the next.
      if (!out.dropped) frames.push_back(std::move(out.pieces));
      out = {};
    }
  }
  return frames;
}

}  // namespace

// The frames are without the length prefix, which _Send adds.
std::vector<Bytes> WebSocket::_EncodeFrames(const ScriptArray& values) {
  std::vector<Bytes> frames;
  for (const auto& pieces : EncodePieces(values)) {
    Bytes frame;
    for (const auto& p : pieces) frame.insert(frame.end(), p.begin(), p.end());
    frames.push_back(std::move(frame));
  }
  return frames;
}

void WebSocket::_Encode(const ScriptArray& values) {
  // Each message goes through _Send on its own, so one that is too long is dropped without the
  // others.
  for (auto& pieces : EncodePieces(values)) _Send(std::move(pieces));
}

void WebSocket::_OnUpdate(float) {
  auto& s = S();
  ScriptListPtr described;
  std::shared_ptr<ScriptArray> payloads;
  {
    std::lock_guard lock(s.receiveLock);
    if (!s._receiveMessageQueue.empty()) {
      std::shared_ptr<ScriptList> list = std::move(s.spareList);
      // A use count of 1 means that scripts have let go of the list of an earlier call. Clearing
      // it while they still hold it would empty it under them, so a new one is made instead.
      if (list && list.use_count() == 1) list->clear();
      else list = std::make_shared<ScriptList>();
      for (const Bytes& body : s._receiveMessageQueue) _DecodeFrame(body, *list, payloads);
      s._receiveMessageQueue.clear();
      s.receiveQueueBytes = 0;
      s.spareList = list;
      described = std::move(list);
    }
  }
  // This copy keeps the caller alive if a script replaces messageSwitchCaller during the call.
  // Without a caller, the messages decoded above are discarded.
  const std::shared_ptr<ILuaSwitchCaller> caller = s.messageSwitchCaller;
  if (!caller) return;
  // Called also when nothing has arrived, with null lists, so scripts can return messages to send
  // at every update. receiveLock is already released here, so the receive loop is not held up by
  // the scripts.
  const ScriptArrayPtr result =
      caller->CallLuaFunction({ScriptValue(described), ScriptValue(ScriptArrayPtr(payloads))});
  if (result) _Encode(*result);
}

}  // namespace QZ::Framework
