-- The pb module as scripts written for lua-protobuf use it: state swaps, protoc.lua-style loads,
-- extensions and custom options, clearing one field, enums, slices, buffers, the options. The
-- schema (pb/features.proto) is compiled by protoc when the test runs.
local t = require("testing")
local pb = require("pb")
local buffer = require("pb.buffer")
local slice = require("pb.slice")
local conv = require("pb.conv")
local pbio = require("pb.io")

-- protoc's descriptor set of `files` (in pb/), read back as bytes.
local function protocSet(files, includeImports)
  local out = os.tmpname()
  local command = "protoc -Ipb --descriptor_set_out=" .. out .. (includeImports and " --include_imports " or " ") .. files
  assert(os.execute(command) == 0, command)
  local bytes = assert(pbio.read(out))
  os.remove(out)
  return bytes
end

local FEATURES = protocSet("features.proto", true)

-- Deep comparison; the error names the path of the first difference.
local function same(got, want, path)
  path = path or "value"
  if type(want) ~= "table" or type(got) ~= "table" then
    t.eq(got, want, path)
    return
  end
  for k, v in pairs(want) do same(got[k], v, path .. "." .. tostring(k)) end
  for k, v in pairs(got) do
    if want[k] == nil then error(path .. "." .. tostring(k) .. ": unexpected " .. tostring(v), 2) end
  end
end

local function fails(text, f, ...)
  local args, n = {...}, select("#", ...)
  local err = t.raises(function() f(unpack(args, 1, n)) end)
  if not err:find(text, 1, true) then error("error '" .. err .. "' lacks '" .. text .. "'", 2) end
end

-- Every case starts from a fresh state holding the features schema, and leaves it behind.
local function case(name, fn)
  t.case(name, function()
    local outer = pb.state(nil)
    local ok, err = pcall(function()
      assert(pb.load(FEATURES))
      fn()
    end)
    pb.state(outer)
    if not ok then error(err, 0) end
  end)
end

-- A FileDescriptorSet with its files' names cleared, as protoc.lua's compiler leaves them: made
-- by decoding protoc's set with pb itself in a state of its own.
local DESCRIPTOR = protocSet("google/protobuf/descriptor.proto", true)
local function unnamed(set)
  local outer = pb.state(nil)
  assert(pb.load(DESCRIPTOR))
  local decoded = pb.decode("google.protobuf.FileDescriptorSet", set)
  for _, file in ipairs(decoded.file) do file.name = nil end
  local bytes = pb.encode("google.protobuf.FileDescriptorSet", decoded)
  pb.state(outer)
  return bytes
end

-- A one-file set with one message in package qz.lua, as protoc.lua's load(text) makes it.
local function messageSet(name, fields)
  local outer = pb.state(nil)
  assert(pb.load(DESCRIPTOR))
  local message = {name = name, field = {}}
  for i, f in ipairs(fields) do
    message.field[i] = {name = f[1], number = i, label = "LABEL_OPTIONAL", type = f[2]}
  end
  local bytes = pb.encode("google.protobuf.FileDescriptorSet",
                          {file = {{name = "<input>", package = "qz.lua", message_type = {message}}}})
  pb.state(outer)
  return bytes
end

case("pb.state saves, swaps and restores types and options", function()
  local current = pb.state()
  t.eq(pb.state(), current, "pb.state() gives the current state without changing it")
  pb.option("enum_as_value")
  local saved = pb.state(nil)
  t.eq(saved, current, "the state replaced is returned")
  t.eq(pb.type("qz.feat.Hero"), nil, "a new state has no types")
  assert(pb.load(messageSet("Only", {{"n", "TYPE_INT32"}})))
  same(pb.decode("qz.lua.Only", "\8\1"), {n = 1}, "nor the options: enums as names, the default")
  pb.state(saved)
  t.eq(pb.type("qz.lua.Only"), nil, "the other state's types stay there")
  t.eq(pb.decode("qz.feat.Hero", "\24\2").mood, 2, "its options come back with it")
  pb.option("enum_as_name")
  t.eq(pb.decode("qz.feat.Hero", "\24\2").mood, "ANGRY")
  fails("pb.State or nil expected, got string", pb.state, "x")
  pb.option("enable_hooks")
  pb.hook("qz.feat.Point", function() pb.state(nil) end)
  fails("cannot change while encode or decode runs", pb.decode, "qz.feat.Hero", "\18\0")
end)

case("protoc.lua-style unnamed loads are all kept; a type loaded again replaces the old one", function()
  assert(pb.load(messageSet("First", {{"a", "TYPE_INT32"}})))
  assert(pb.load(messageSet("Second", {{"b", "TYPE_STRING"}})))
  same(pb.decode("qz.lua.First", pb.encode("qz.lua.First", {a = 7})), {a = 7})
  same(pb.decode("qz.lua.Second", pb.encode("qz.lua.Second", {b = "x"})), {b = "x"})
  assert(pb.load(messageSet("First", {{"renamed", "TYPE_STRING"}})))
  t.eq(pb.field("qz.lua.First", "a"), nil, "the old definition is gone")
  same({pb.field("qz.lua.First", 1)}, {"renamed", 1, "string", nil, "optional"})
  assert(pb.type("qz.lua.Second"), "the other unnamed set stays")
  local seen = {}
  for name in pb.types() do seen[name] = (seen[name] or 0) + 1 end
  t.eq(seen[".qz.lua.First"], 1, "listed once")
end)

case("extensions encode and decode as fields of their extendee; custom options decode", function()
  local bytes = pb.encode("qz.feat.Hero", {name = "a", level = 5, titles = {"x"}})
  t.eq(pb.tohex(bytes), "0A 01 61 A0 06 05 AA 06 01 78")
  same(pb.decode("qz.feat.Hero", bytes), {name = "a", level = 5, titles = {"x"}})
  same({pb.field("qz.feat.Hero", "level")}, {"level", 100, "int32", nil, "optional"})
  local names = {}
  for name in pb.fields("qz.feat.Hero") do names[#names + 1] = name end
  t.eq(table.concat(names, " "), "name pos mood scores stats big level titles")
  -- The schema's own bytes, read as a FileDescriptorSet: the option is an extension of FieldOptions.
  local set = pb.decode("google.protobuf.FileDescriptorSet", FEATURES)
  local hero
  for _, file in ipairs(set.file) do
    for _, message in ipairs(file.message_type or {}) do
      if message.name == "Hero" then hero = message end
    end
  end
  t.eq(hero.field[1].options.max_len, 16)
end)

case("pb.clear(type, field) removes that field only", function()
  pb.clear("qz.feat.Hero", "pos")
  t.eq(pb.field("qz.feat.Hero", "pos"), nil)
  t.eq(pb.tohex(pb.encode("qz.feat.Hero", {name = "a", pos = {x = 1}})), "0A 01 61")
  same(pb.decode("qz.feat.Hero", "\10\1a\18\2\8\1"), {name = "a"}, "its bytes are now unknown")
  assert(pb.type("qz.feat.Point"), "the field's type stays")
  pb.clear("qz.feat.Hero", 3)
  t.eq(pb.field("qz.feat.Hero", "mood"), nil, "by number")
  pb.clear("qz.feat.Hero", "level")
  t.eq(pb.field("qz.feat.Hero", "level"), nil, "an extension")
  assert(pb.field("qz.feat.Hero", "titles"))
  pb.clear("qz.feat.Hero", "nope")
  pb.clear("qz.feat.Nope", "x")
  t.eq(pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {name = "b"})).name, "b")
end)

case("enum types: fields, values, aliases and hooks", function()
  local values = {}
  for name, number in pb.fields("qz.feat.Mood") do values[#values + 1] = name .. "=" .. number end
  t.eq(table.concat(values, " "), "CALM=0 HAPPY=1 GLAD=1 ANGRY=2")
  same({pb.field("qz.feat.Mood", "GLAD")}, {"GLAD", 1})
  t.eq(pb.enum("qz.feat.Mood", 1), "GLAD", "an aliased number gives its last name")
  t.eq(pb.decode("qz.feat.Hero", "\24\1").mood, "GLAD")
  t.eq(pb.enum("qz.feat.Mood", "HAPPY"), 1)
  pb.hook("qz.feat.Mood", function(name) return name:lower() end)
  t.eq(pb.decode("qz.feat.Hero", "\24\2").mood, "ANGRY", "hooks run only when enabled")
  pb.option("enable_hooks")
  t.eq(pb.decode("qz.feat.Hero", "\24\2").mood, "angry")
  pb.encode_hook("qz.feat.Mood", function(v) return v == "sad" and "ANGRY" or nil end)
  fails("unknown value 'sad'", pb.encode, "qz.feat.Hero", {mood = "sad"})
  pb.option("enable_enchooks")
  t.eq(pb.tohex(pb.encode("qz.feat.Hero", {mood = "sad"})), "18 02", "encode hooks once enabled")
  t.eq(pb.tohex(pb.encode("qz.feat.Hero", {mood = 1})), "18 01")
end)

case("slices count levels from either end", function()
  local s = slice.new(pb.encode("qz.feat.Hero", {pos = {x = 1, y = 2}}))
  t.eq(s:unpack("v"), 18)
  s:enter()
  same({s:level(-1)}, {s:level(2)})
  same({s:level(-2)}, {s:level(1)})
  t.eq(s:level(-3), nil)
  same({s:unpack("vi")}, {8, 1})
end)

case("buffer and slice constructors, buffer.pack, buffer.tohex and the # format", function()
  t.eq(buffer("ab"):result(), buffer.new("ab"):result())
  t.eq(slice("abc", 2):result(), "bc")
  t.eq(buffer.pack("v", 300), "\172\2")
  t.eq(buffer.tohex("\1\255"), "01 FF")
  local cases = {
    {fmt = "v#", args = {300}, hex = "02 AC 02"},
    {fmt = "v s#", args = {1, "hi", 2}, hex = "01 03 02 68 69"},
    {fmt = "vv#", args = {1, 2, -1}, hex = "01 01 02"},
  }
  for _, c in ipairs(cases) do t.eq(pb.tohex(pb.pack(c.fmt, unpack(c.args))), c.hex, c.fmt) end
  local b = buffer("x")
  b:pack("v#", 5, 2)
  t.eq(b:tohex(), "78 01 05", "# counts in the whole buffer")
  t.eq(pb.encode("qz.feat.Point", {x = 1}, b), b, "encode into a buffer returns it")
  t.eq(b:tohex(), "78 01 05 08 01")
end)

case("messages packed and unpacked by their fields in order", function()
  t.eq(pb.pack("qz.feat.Point", 1, 2), pb.encode("qz.feat.Point", {x = 1, y = 2}))
  same({pb.unpack("qz.feat.Point", "\8\3")}, {3})
  t.eq(select("#", pb.unpack("qz.feat.Point", "\8\3")), 2, "absent fields are nils")
  same({pb.unpack("\8\3", "vv")}, {8, 3}, "the format form stays")
end)

case("options", function()
  local mt = {}
  local cases = {
    {"decode_default_message", function()
      same(pb.decode("qz.feat.Hero", ""), {pos = {}})
    end},
    {"int64_as_hexstring", function()
      same(pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {big = "#0x1000000000000001"})),
           {big = "#0x1000000000000001"})
      t.eq(pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {big = -5})).big, -5)
      t.eq(pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {big = "-9223372036854775808"})).big,
           "#-0x8000000000000000")
    end},
    {"int64_as_string", function()
      t.eq(conv.decode_sint64(9), "-5")
      t.eq(pb.unpack("\5", "v"), "5")
      t.eq(pb.decode("qz.feat.Hero", "\48\5").big, "5")
    end},
    {"enable_enchooks", function()
      pb.encode_hook("qz.feat.Point", function(p) return {x = p[1], y = p[2]} end)
      t.eq(pb.tohex(pb.encode("qz.feat.Hero", {pos = {3, 4}})), "12 04 08 03 10 04")
      pb.encode_hook("qz.feat.Hero", function() return "x" end)
      fails("encode hook returned string, not a table", pb.encode, "qz.feat.Hero", {})
    end},
    {"decode_default_array", function()
      pb.defaults("*arr", mt)
      t.eq(pb.defaults("*map", mt), nil, "the previous one is returned")
      local hero = pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {scores = {1}, stats = {a = 1}}))
      t.eq(getmetatable(hero.scores), mt)
      t.eq(getmetatable(hero.stats), mt)
      t.eq(pb.defaults("*arr"), mt)
    end},
  }
  for _, c in ipairs(cases) do
    local outer = pb.state(nil)
    assert(pb.load(FEATURES))
    pb.option(c[1])
    local ok, err = pcall(c[2])
    pb.state(outer)
    if not ok then error(c[1] .. ": " .. tostring(err), 0) end
  end
end)

case("typefmt, types and the refusals", function()
  local formats = {{"sint64", "J"}, {"J", "sint64"}, {"varint", "v"}, {"v", "varint"}, {"64bit", "q"},
                   {"bytes", "s"}, {"s", "bytes"}, {"qz.feat.Point", "s"}, {"qz.feat.Mood", "i"}}
  for _, c in ipairs(formats) do t.eq(pb.typefmt(c[1]), c[2], c[1]) end
  local step, s, first = pb.types()
  t.eq(s, nil)
  local name = step(s, first)
  assert(name, "a first type")
  local again = step(nil, nil)
  t.eq(again, name, "stateless: the same call gives the same type")
  assert(step(nil, name) ~= name, "and goes on from the name given")
  fails("pb.unsafe is not provided", require, "pb.unsafe")
  fails("runs past the end of the data", pb.decode, "qz.feat.Hero", "\10\5ab")
  t.eq(pb.decode("qz.feat.Hero", pb.encode("qz.feat.Hero", {big = 2 ^ 53 + 2})).big, "#9007199254740994")
end)

case("three files compiled apart, their names cleared, load in any order and round-trip", function()
  pb.state(nil)  -- dropped by case() at the end
  local sets = {}
  for _, name in ipairs({"common", "item", "order"}) do
    sets[name] = unnamed(protocSet(name .. ".proto"))  -- each set holds only its own file
  end
  local order = {
    items = {{id = "sword", price = {currency = "GEM", amount = 30}, tags = {"sharp", "old"}},
             {id = "shield", price = {currency = "GOLD", amount = 2 ^ 40}, tags = {}}},
    total = {currency = "GEM", amount = 2 ^ 53 + 2},
    counts = {sword = 1, shield = 2},
  }
  assert(pb.load(sets.order))
  fails("type '.qz.shop.Item' is not loaded", pb.encode, "qz.shop.Order", order)
  same(pb.decode("qz.shop.Order", pb.encode("qz.shop.Order", {counts = {a = 1}})).counts, {a = 1},
       "what is resolved already works")
  assert(pb.load(sets.item))
  fails("type '.qz.shop.Price' is not loaded", pb.encode, "qz.shop.Order", order)
  assert(pb.load(sets.common))
  local bytes = pb.encode("qz.shop.Order", order)
  local decoded = pb.decode("qz.shop.Order", bytes)
  order.total.amount = "#9007199254740994"
  order.items[2].tags = nil  -- an empty repeated field is not written
  same(decoded, order)
  same(pb.decode("qz.shop.Item", pb.encode("qz.shop.Item", order.items[1])), order.items[1])
  same(pb.decode("qz.shop.Price", pb.encode("qz.shop.Price", {amount = 1})), {currency = "GOLD", amount = 1})
  local names = {}
  for name, _, kind in pb.types() do
    if name:find("^%.qz%.shop%.") then names[#names + 1] = name .. ":" .. kind end
  end
  table.sort(names)
  t.eq(table.concat(names, " "), ".qz.shop.Currency:enum .qz.shop.Item:message .qz.shop.Order.CountsEntry:map"
                                 .. " .qz.shop.Order:message .qz.shop.Price:message")
end)
