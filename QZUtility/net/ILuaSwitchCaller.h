#pragma once
// The values that cross between the scripts and framework code that must not see Lua (the message
// layer, the map hooks), and the switch caller through which the message layer hands each frame's
// messages to Lua.
//
// ScriptValue: one script value, held without Lua.
// - nil (std::monostate), a boolean, a number (every Lua number is a double), a text, a byte
//   buffer, an array of values, or a handle.
// - Text and bytes both reach Lua as strings; what comes back from Lua as a string is always text.
// - An array (ScriptArrayPtr, shared and immutable) reaches Lua as a new table, 1-based; a nil
//   element leaves a hole there, as a nil in a table constructor does. A null ScriptArrayPtr is nil.
// - A handle is a script-side value the framework keeps and hands back without looking inside (a
//   Lua table or function reference, made and read by the shell). Tables coming from Lua arrive as
//   handles, so a table passed back to Lua is the same table.
// - A list (ScriptListPtr, below) reaches Lua as a new table exactly like an array of the same
//   numbers, texts and nils; a null ScriptListPtr is nil.
#include <algorithm>
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace QZ::Framework {

struct ScriptValue;
using ScriptArray = std::vector<ScriptValue>;
using ScriptArrayPtr = std::shared_ptr<const ScriptArray>;

struct ScriptBytes {
  std::vector<std::uint8_t> bytes;
};

struct ScriptHandle {
  std::any value;
};

// ScriptList: a flat list of numbers, texts and nils in two buffers (16-byte items and one text
// arena), for lists built in bulk, such as a frame's decoded messages: once the buffers have grown,
// appending allocates nothing. A text is stored as an offset into the arena, so it stays valid as
// the list grows; text(i) is a view that lasts until the list is changed. push_view appends a text
// that stays where it is (no copy): its bytes must outlive the list, e.g. by Keep(owner).
class ScriptList {
 public:
  enum class Kind : std::uint8_t { Nil, Number, Text };
  // Where the list was; Rewind(mark) removes everything appended after it.
  struct Mark {
    std::size_t items = 0, textBytes = 0;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    size_ = 0;
    text_.clear();
    kept_.clear();
  }
  Mark mark() const { return {size_, text_.size()}; }
  void Rewind(Mark m) {
    size_ = m.items;
    text_.resize(m.textBytes);
  }
  // Room for n more items without growing.
  void Reserve(std::size_t n) {
    if (items_.size() - size_ < n) Grow(n);
  }

  // One item, to be made ahead (a label) and placed with Extend: a number, or a text's place (an
  // arena offset, or a pointer when it is external) and, in `meta`, its size, kind and where.
  struct Item {
    union {
      double number = 0;
      std::size_t offset;
      const char* view;
    };
    std::uint64_t meta = 0;  // size | kind << 32 | external << 40: one store

    static constexpr std::uint64_t Meta(Kind kind, std::size_t size = 0, bool external = false) {
      return std::uint64_t{static_cast<std::uint32_t>(size)} |
             std::uint64_t{static_cast<std::uint8_t>(kind)} << 32 | std::uint64_t{external} << 40;
    }
    static Item Number(double n) {
      Item item;
      item.number = n;
      item.meta = Meta(Kind::Number);
      return item;
    }
    // A text that stays where it is, as push_view.
    static Item View(std::string_view t) {
      Item item;
      item.view = t.data();
      item.meta = Meta(Kind::Text, t.size(), true);
      return item;
    }
    Kind kind() const { return static_cast<Kind>(meta >> 32 & 0xff); }
    std::size_t size() const { return static_cast<std::uint32_t>(meta); }
    bool external() const { return (meta >> 40 & 1) != 0; }
  };
  // A text copied into the arena, as push_text, to be placed with Extend.
  Item Stored(std::string_view t) {
    Item item;
    item.offset = text_.size();
    item.meta = Item::Meta(Kind::Text, t.size());
    text_.append(t);
    return item;
  }
  // n new items at the end, every one of which the caller sets before the list is read (or
  // removes again with Rewind).
  Item* Extend(std::size_t n) {
    Reserve(n);
    Item* p = items_.data() + size_;
    size_ += n;
    return p;
  }

  void push_number(double n) { Next() = Item::Number(n); }
  void push_text(std::string_view t) { Next() = Stored(t); }
  void push_view(std::string_view t) { Next() = Item::View(t); }
  void push_nil() { Next() = Item(); }
  // Holds `owner` as long as the list holds its items (once for a run of the same owner).
  template <class T>
  void Keep(const std::shared_ptr<T>& owner) {
    if (kept_.empty() || kept_.back().get() != owner.get()) kept_.push_back(owner);
  }

  Kind kind(std::size_t i) const { return items_[i].kind(); }
  double number(std::size_t i) const { return items_[i].number; }
  std::string_view text(std::size_t i) const {
    const Item& item = items_[i];
    if (item.external()) return std::string_view(item.view, item.size());
    return std::string_view(text_).substr(item.offset, item.size());
  }

 private:
  static_assert(sizeof(Item) == 16);
  // Out of line, so that the appends stay small enough to inline.
  [[gnu::noinline]] void Grow(std::size_t n) {
    items_.resize(std::max({std::size_t{64}, 2 * items_.size(), size_ + n}));
  }
  Item& Next() {
    if (size_ == items_.size()) [[unlikely]]
      Reserve(1);
    return items_[size_++];
  }
  std::vector<Item> items_;  // its size is the capacity; the items in use are the first size_
  std::size_t size_ = 0;
  std::string text_;
  std::vector<std::shared_ptr<const void>> kept_;
};
using ScriptListPtr = std::shared_ptr<const ScriptList>;

struct ScriptValue {
  using Storage = std::variant<std::monostate, bool, double, std::string, ScriptBytes,
                               ScriptArrayPtr, ScriptHandle, ScriptListPtr>;
  Storage value;

  ScriptValue() = default;
  ScriptValue(std::nullptr_t) {}
  ScriptValue(bool b) : value(b) {}
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  ScriptValue(N n) : value(static_cast<double>(n)) {}
  ScriptValue(std::string text) : value(std::move(text)) {}
  ScriptValue(const char* text) : value(std::string(text ? text : "")) {}
  ScriptValue(ScriptBytes bytes) : value(std::move(bytes)) {}
  ScriptValue(ScriptArrayPtr array) : value(std::move(array)) {}
  ScriptValue(ScriptHandle handle) : value(std::move(handle)) {}
  ScriptValue(ScriptListPtr list) : value(std::move(list)) {}

  // Nil, or an array or list alternative holding null.
  bool isNil() const {
    if (const auto* a = std::get_if<ScriptArrayPtr>(&value)) return *a == nullptr;
    if (const auto* l = std::get_if<ScriptListPtr>(&value)) return *l == nullptr;
    return std::holds_alternative<std::monostate>(value);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
};

// Element i of a list as a value of its own.
inline ScriptValue ValueAt(const ScriptList& list, std::size_t i) {
  switch (list.kind(i)) {
    case ScriptList::Kind::Number: return list.number(i);
    case ScriptList::Kind::Text: return std::string(list.text(i));
    default: return {};
  }
}

// ILuaSwitchCaller: routes the messages of one frame through Lua.
// - CallLuaFunction(parameter): parameter is [described-message values, byte-payload values], each
//   an array or nil. Returns the array of values Lua wants sent, or null when Lua returned nil, or
//   something that is not a table (logged), or failed (logged with its traceback). A parameter
//   with fewer than two elements logs "参数错误" and returns null without calling Lua.
// - Main thread only.
class ILuaSwitchCaller {
 public:
  virtual ~ILuaSwitchCaller() = default;
  virtual ScriptArrayPtr CallLuaFunction(const ScriptArray& parameter) = 0;
};

}  // namespace QZ::Framework
