// pb schemas, encode and decode: round trips against protoc-compiled schemas, byte-for-byte
// agreement with libprotobuf, 64-bit integers, defaults and options, oneofs, hooks, and malformed
// input raising Lua errors.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "PbFixture.h"

namespace {

namespace gpb = google::protobuf;
using pbtest::PbTest;

// Opened in binary mode because the schema is a serialized descriptor set, where a newline
// translation would corrupt lengths and tags.
std::string ReadSchema() {
  std::ifstream in(QZ_PB_TEST_SCHEMA, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// libprotobuf's own view of the test schemas, for reference bytes.
class Reference {
 public:
  // A pool can build a file only after the files it imports, so the set must list imports first;
  // BuildFile returns null otherwise.
  Reference() {
    gpb::FileDescriptorSet set;
    EXPECT_TRUE(set.ParseFromString(ReadSchema()));
    for (const auto& file : set.file()) EXPECT_NE(pool_.BuildFile(file), nullptr);
  }
  // `type` is the full name without a leading dot and must exist in the pool. The factory owns the
  // prototype, while the copy made by New() belongs to the caller and must not outlive this
  // object.
  std::unique_ptr<gpb::Message> New(const std::string& type) {
    return std::unique_ptr<gpb::Message>(
        factory_.GetPrototype(pool_.FindMessageTypeByName(type))->New());
  }

 private:
  gpb::DescriptorPool pool_;
  // Declared after pool_ because it is built from it; members are destroyed in reverse order, so
  // the factory goes before the pool its messages' descriptors live in.
  gpb::DynamicMessageFactory factory_{&pool_};
};

// Encodes tables that touch nearly every kind of field and compares the decoded result with the
// input. Default values are switched off first, since otherwise decode would add fields that the
// input never had.
TEST_F(PbTest, RoundTripKeepsNestedRepeatedMapOneofEnumAndBinaryValues) {
  // `want` is a shallow copy that differs from the input in two places: the enum number 2 in
  // `history` reads back as its name 'BLUE', and decode adds `action` to name the oneof member
  // that was set. The '#' strings hold 64-bit values that a Lua number cannot, such as the map key
  // 2^53 + 1. At the end, -1e300 does not fit a 32-bit float and comes back as minus infinity.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    pb.option 'no_default_values'
    local player = {
      name = 'ann', pos = {x = -1, y = 2},
      scores = {1, -2, 300}, loose = {7, 8}, tags = {'a', '', 'c'},
      path = {{x = 1, y = 1}, {x = 2}},
      stats = {hp = 10, mp = 0},
      marks = {[5] = {x = 5, y = 5}, ['#9007199254740993'] = {x = 1}},
      move = {x = 3, y = 4},
      color = 'BLUE', history = {'RED', 'GREEN', 2},
      buddy = {name = 'bob', buddy = {name = 'cy'}},
      item = {id = 1, name = 'sword', kind = 'WEAPON', price = 99, sockets = {1, 2},
              packed_sockets = {3, 4}, extra = {level = 5}, rare = false, blob = '\0\1\255'},
      palette = {[1] = 'GREEN', [4294967295] = 'BLUE'},
    }
    local want = {}
    for k, v in pairs(player) do want[k] = v end
    want.history = {'RED', 'GREEN', 'BLUE'}
    want.action = 'move'
    eq(pb.decode('qz.test.Player', pb.encode('.qz.test.Player', player)), want)

    local scalars = {
      i32 = -2147483648, i64 = '#-9223372036854775808', u32 = 4294967295,
      u64 = '#18446744073709551615', s32 = -2147483648, s64 = '#9223372036854775807',
      f32 = 4294967295, f64 = '#18446744073709551615', sf32 = -1, sf64 = -2^53,
      fl = 1.5, db = -0.25, flag = true, text = 'h\195\169llo', data = '\0\255',
      color = 'GREEN', maybe = 0,
      zigzags = {-1, 1, '#-9223372036854775808', 2^53}, reals = {1e300, -0.5}, flags = {true, false},
    }
    eq(pb.decode('qz.test.Scalars', pb.encode('qz.test.Scalars', scalars)), scalars)
    eq(pb.decode('qz.test.Scalars', pb.encode('qz.test.Scalars', {fl = -1e300})).fl, -math.huge)
    return 'ok')lua"),
            "ok");
}

// A tag is the field number times 8 plus the wire type. Packed `scores` is field 3 with type 2, so
// 3 * 8 + 2 = 0x1A, followed by the length 4 and the values; 300 is 2 * 128 + 44 and becomes AC
// 02. Unpacked `loose` is field 4 with type 0 and repeats its tag 0x20 before each value.
TEST_F(PbTest, Proto3ScalarsArePackedAndDecodeAcceptsBothLayouts) {
  // In zig-zag form -1 is written as 1 and 1 as 2, hence 02 01 02. The group `extra`, field 8, has
  // no length: it is enclosed by the start tag 0x43 and the end tag 0x44. In the last decode the
  // two `pos` messages hold only x and only y, and both survive the merge, while the second `name`
  // replaces the first.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    pb.option 'no_default_values'
    local cases = {
      -- type, table, bytes written
      {'qz.test.Player', {scores = {1, 2, 300}}, '1A 04 01 02 AC 02'},
      {'qz.test.Player', {loose = {1, 2}}, '20 01 20 02'},
      {'qz.legacy.Item', {id = 1, sockets = {1, 2}}, '08 01 30 01 30 02'},
      {'qz.legacy.Item', {id = 1, packed_sockets = {1, 2}}, '08 01 3A 02 01 02'},
      {'qz.test.Scalars', {zigzags = {-1, 1}, flags = {true}}, '92 01 02 01 02 A2 01 01 01'},
      {'qz.legacy.Item', {id = 1, extra = {level = 3}}, '08 01 43 48 03 44'},
    }
    for _, c in ipairs(cases) do eq(hex(pb.encode(c[1], c[2])), c[3], c[1]) end
    -- Each repeated scalar field reads both packings.
    eq(pb.decode('qz.test.Player', pb.fromhex '18 01 18 02'), {scores = {1, 2}})
    eq(pb.decode('qz.test.Player', pb.fromhex '22 02 07 08 20 09'), {loose = {7, 8, 9}})
    eq(pb.decode('qz.test.Player', pb.fromhex '1A 00'), {})  -- an empty run adds no field
    -- Repeated fields append; a message seen twice merges; the last scalar wins.
    eq(pb.decode('qz.test.Player', pb.fromhex '0A 01 61 12 02 08 01 0A 01 62 12 02 10 02 18 05'),
       {name = 'b', pos = {x = 1, y = 2}, scores = {5}})
    return 'ok')lua"),
            "ok");
}

// Goes both ways: libprotobuf fills and serializes a message that Lua must decode and reproduce
// byte for byte, then Lua encodes messages that libprotobuf parses and reads back through
// reflection.
TEST_F(PbTest, BytesAgreeWithLibprotobufBothWays) {
  Reference ref;
  auto player = ref.New("qz.test.Player");
  const gpb::Reflection* r = player->GetReflection();
  const gpb::Descriptor* d = player->GetDescriptor();
  // Looks fields up in Player's descriptor only; nested messages below use their own descriptors,
  // because reflection rejects a field of another type.
  const auto field = [&](const char* name) { return d->FindFieldByName(name); };
  // The two bytes after z are one UTF-8 character, é; the Lua side writes the same bytes in
  // decimal as \195\169.
  r->SetString(player.get(), field("name"), std::string("z\xC3\xA9", 3));
  gpb::Message* pos = r->MutableMessage(player.get(), field("pos"));
  pos->GetReflection()->SetInt32(pos, pos->GetDescriptor()->FindFieldByName("x"), -7);
  // The negative value matters: protobuf sign-extends an int32 to 64 bits, so -1 takes ten bytes
  // and not five.
  for (int v : {1, -1, 1000}) r->AddInt32(player.get(), field("scores"), v);
  r->AddInt32(player.get(), field("loose"), 3);
  r->AddString(player.get(), field("tags"), "t");
  // Reflection shows a map as repeated entry messages with the key as field 1 and the value as
  // field 2. A single entry keeps the byte comparison independent of map order.
  gpb::Message* entry = r->AddMessage(player.get(), field("stats"));
  entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByNumber(1), "hp");
  entry->GetReflection()->SetInt32(entry, entry->GetDescriptor()->FindFieldByNumber(2), 42);
  // Setting this member also selects it in its oneof, which Lua sees as action = 'wait'.
  r->SetInt32(player.get(), field("wait"), 9);
  r->SetEnumValue(player.get(), field("color"), 2);
  r->AddEnumValue(player.get(), field("history"), 1);
  r->AddEnumValue(player.get(), field("history"), 7);  // not in the enum: read as a number
  gpb::Message* item = r->MutableMessage(player.get(), field("item"));
  const gpb::Reflection* ir = item->GetReflection();
  const gpb::Descriptor* id = item->GetDescriptor();
  ir->SetInt32(item, id->FindFieldByName("id"), 5);
  // 2^60 + 1 = 1152921504606846977 is not exact as a double, so Lua must receive it as a '#'
  // string; a conversion through a number would lose the final 1.
  ir->SetInt64(item, id->FindFieldByName("price"), (std::int64_t{1} << 60) + 1);
  // The explicit length is needed because the value begins with a zero byte, at which a plain C
  // string would end.
  ir->SetString(item, id->FindFieldByName("blob"), std::string("\0\xFF", 2));
  gpb::Message* extra = ir->MutableMessage(item, id->FindFieldByName("extra"));
  extra->GetReflection()->SetInt32(extra, extra->GetDescriptor()->FindFieldByName("level"), -3);
  // Hands the serialized bytes to the chunk below, which reads them as the global REFERENCE.
  SetBytes("REFERENCE", player->SerializeAsString());

  // After the decode check, `action` is removed from `want`, so the encoder has to find the set
  // oneof member from `wait` alone and still produce identical bytes. The unknown enum number 7
  // must survive both directions as a number. The chunk leaves OURS and MAPS as globals for the
  // C++ half of the test.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    pb.option 'no_default_values'
    local want = {
      name = 'z\195\169', pos = {x = -7}, scores = {1, -1, 1000}, loose = {3}, tags = {'t'},
      stats = {hp = 42}, wait = 9, action = 'wait', color = 'BLUE', history = {'GREEN', 7},
      item = {id = 5, price = '#1152921504606846977', blob = '\0\255', extra = {level = -3}},
    }
    eq(pb.decode('qz.test.Player', REFERENCE), want)
    want.action = nil
    eq(hex(pb.encode('qz.test.Player', want)), hex(REFERENCE))
    -- Several map entries (their order is free), zig-zag and 64-bit values for libprotobuf to read.
    OURS = pb.encode('qz.test.Scalars', {s32 = -5, s64 = '#-9007199254740993', u64 = '#18446744073709551615',
                                         fl = 0.5, zigzags = {-2, 2}})
    MAPS = pb.encode('qz.test.Player', {stats = {a = 1, b = 2, c = 3}, marks = {[-4] = {y = 8}}})
    return 'ok')lua"),
            "ok");

  // From here libprotobuf is the reader: a successful parse shows that the bytes are well formed,
  // and the getters show that the values arrived.
  auto scalars = ref.New("qz.test.Scalars");
  ASSERT_TRUE(scalars->ParseFromString(GetBytes("OURS")));
  const gpb::Reflection* sr = scalars->GetReflection();
  const gpb::Descriptor* sd = scalars->GetDescriptor();
  EXPECT_EQ(sr->GetInt32(*scalars, sd->FindFieldByName("s32")), -5);
  // This is -(2^53 + 1), the first negative integer that a double cannot hold, so it proves that
  // the '#' string was encoded without passing through a Lua number.
  EXPECT_EQ(sr->GetInt64(*scalars, sd->FindFieldByName("s64")), -9007199254740993);
  EXPECT_EQ(sr->GetUInt64(*scalars, sd->FindFieldByName("u64")), UINT64_MAX);
  // Exact comparison is fine here because 0.5 has an exact binary form.
  EXPECT_EQ(sr->GetFloat(*scalars, sd->FindFieldByName("fl")), 0.5f);
  EXPECT_EQ(sr->GetRepeatedInt64(*scalars, sd->FindFieldByName("zigzags"), 0), -2);

  auto maps = ref.New("qz.test.Player");
  ASSERT_TRUE(maps->ParseFromString(GetBytes("MAPS")));
  // The descriptor taken from `player` also fits `maps`, since both messages come from the same
  // pool and factory.
  const gpb::FieldDescriptor* stats = d->FindFieldByName("stats");
  ASSERT_EQ(maps->GetReflection()->FieldSize(*maps, stats), 3);
  int sum = 0;
  // Map entries may be written in any order, so the values are summed, 1 + 2 + 3 = 6, and not
  // compared by position.
  for (int i = 0; i < 3; ++i) {
    const gpb::Message& e = maps->GetReflection()->GetRepeatedMessage(*maps, stats, i);
    sum += e.GetReflection()->GetInt32(e, e.GetDescriptor()->FindFieldByNumber(2));
  }
  EXPECT_EQ(sum, 6);
  const gpb::Message& mark =
      maps->GetReflection()->GetRepeatedMessage(*maps, d->FindFieldByName("marks"), 0);
  // The key is field 1 of the entry; a negative one checks the sign of 64-bit map keys.
  EXPECT_EQ(mark.GetReflection()->GetInt64(mark, mark.GetDescriptor()->FindFieldByNumber(1)), -4);
}

// Doubles hold integers exactly up to 2^53, so values within that range read back as numbers and
// values beyond it as '#' strings. Input may be a number, a decimal or hexadecimal string with or
// without '#', or a LuaJIT 64-bit integer.
TEST_F(PbTest, SixtyFourBitIntegersAreNumbersWhenExactAndStringsOtherwise) {
  // The rule goes by range: 2^63 is exact as a double but still reads back as a '#' string. With
  // int64_as_string small 64-bit values become strings too and the '#' is dropped, while 32-bit
  // fields stay numbers. The failing cases sit just outside a type's range, such as 2^63 for i64
  // and 2^31 for i32, or have no integer value at all. Nothing is wrapped or rounded to fit.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    local function via(field, value)
      return pb.decode('qz.test.Scalars', pb.encode('qz.test.Scalars', {[field] = value}))[field]
    end
    local cases = {
      -- field, value given, value read back
      {'i64', 2^53, 2^53},
      {'i64', -2^53, -2^53},
      {'i64', '#9007199254740993', '#9007199254740993'},
      {'i64', '9007199254740993', '#9007199254740993'},
      {'i64', '0x7fffffffffffffff', '#9223372036854775807'},
      {'i64', '-42', -42},
      {'i64', 1152921504606846977LL, '#1152921504606846977'},
      {'u64', 18446744073709551615ULL, '#18446744073709551615'},
      {'u64', '#0xFFFFFFFFFFFFFFFF', '#18446744073709551615'},
      {'f64', 2^63, '#9223372036854775808'},
      {'sf64', '#-9223372036854775808', '#-9223372036854775808'},
      {'s64', -1, -1},
    }
    for _, c in ipairs(cases) do eq(via(c[1], c[2]), c[3], c[1] .. ' ' .. tostring(c[2])) end
    pb.option 'int64_as_string'
    eq(via('i64', 5), '5')
    eq(via('u64', '#18446744073709551615'), '18446744073709551615')
    eq(via('i32', 5), 5)
    pb.option 'int64_as_number'
    local bad = {
      {'i64', '#9223372036854775808', 'integer out of range'},
      {'u64', -1, 'integer out of range'},
      {'i64', 1.5, 'number has no integer representation: 1.5'},
      {'i32', 2^31, 'integer out of range'},
      {'u32', -1, 'integer out of range'},
      {'i64', 'twelve', "number has no integer representation: 'twelve'"},
      {'i64', {}, 'integer expected, got table'},
    }
    for _, c in ipairs(bad) do
      fails("field '" .. c[1] .. "' of '.qz.test.Scalars': " .. c[3], pb.encode, 'qz.test.Scalars', {[c[1]] = c[2]})
    end
    return 'ok')lua"),
            "ok");
}

// Walks through the option modes in one Lua state. An option stays in force until another call
// changes it, so the order of the blocks matters and a moved check may run under a different mode.
TEST_F(PbTest, DefaultsFollowSyntaxAndOptions) {
  // In proto3 a zero in a field without presence equals an absent one, so Point {0, 0} encodes to
  // nothing, while `maybe` tracks presence and keeps its 0. Proto2 fields are written once set: id
  // = 0 gives 08 00 and rare = false gives 50 00. With use_default_metatable the defaults are not
  // copied into the table, which is why rawget finds nil while item.name still reads 'unnamed'.
  // Passing nil to pb.defaults discards the edits and brings the schema's values back.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    -- proto3 by default: absent scalars read as zero values; presence fields, messages, oneofs
    -- and repeated fields stay absent.
    eq(pb.decode('qz.test.Player', ''), {name = '', color = 'RED'})
    eq(pb.decode('qz.test.Scalars', pb.encode('qz.test.Scalars', {i32 = 0, maybe = 0})).maybe, 0)
    eq(pb.decode('qz.test.Scalars', '').maybe, nil)
    -- proto2 by default: nothing filled in.
    eq(pb.decode('qz.legacy.Item', '\8\1'), {id = 1})

    pb.option 'use_default_values'
    eq(pb.decode('qz.legacy.Item', '\8\1'),
       {id = 1, name = 'unnamed', kind = 'ARMOR', price = -5, weight = 1.5, rare = false, blob = ''})
    pb.option 'enum_as_value'
    eq(pb.decode('qz.legacy.Item', '\8\1').kind, 2)
    pb.option 'enum_as_name'

    pb.option 'no_default_values'
    eq(pb.decode('qz.test.Player', ''), {})

    pb.option 'decode_default_array'
    eq(pb.decode('qz.test.Point', ''), {})
    eq(pb.decode('qz.test.Player', '').stats, {})
    eq(pb.decode('qz.test.Player', '').scores, {})
    pb.option 'no_decode_default_array'

    -- pb.defaults lists what decode fills in; edits to that table and tables set with it are used.
    pb.option 'auto_default_values'
    eq(pb.defaults('qz.test.Point'), {x = 0, y = 0})
    pb.defaults('qz.test.Point').y = 7
    eq(pb.decode('qz.test.Point', '\8\1'), {x = 1, y = 7})
    pb.defaults('qz.test.Point', {x = 9})
    eq(pb.decode('qz.test.Point', ''), {x = 9})
    pb.defaults('qz.test.Point', nil)
    eq(pb.decode('qz.test.Point', ''), {x = 0, y = 0})

    pb.option 'use_default_metatable'
    local item = pb.decode('qz.legacy.Item', '\8\1')
    eq(rawget(item, 'name'), nil)
    eq(item.name, 'unnamed')
    pb.option 'auto_default_values'

    -- Implicit-presence zeros are not written unless asked for; proto2 fields are written when set.
    eq(pb.encode('qz.test.Point', {x = 0, y = 0}), '')
    eq(hex(pb.encode('qz.legacy.Item', {id = 0, rare = false})), '08 00 50 00')
    pb.option 'encode_default_values'
    eq(hex(pb.encode('qz.test.Point', {x = 0, y = 0})), '08 00 10 00')
    pb.option 'no_encode_default_values'
    fails("unknown option 'int64_as_octal'", pb.option, 'int64_as_octal')
    return 'ok')lua"),
            "ok");
}

// Enum values may be given as names or numbers and give the same bytes, and an unknown name is an
// error. An unknown number passed to pb.enum just yields nil.
TEST_F(PbTest, EnumsAndOneofs) {
  // Joining two encoded messages is the same as merging them, so `both` carries two members of one
  // oneof and the later one, wait, must win. Decoding into an existing table has to remove the old
  // `say` as well, or the table would show two members at once. When encoding a table with both
  // `say` and `wait`, action = 'say' decides and `wait` is left out.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    pb.option 'no_default_values'
    eq(pb.enum('qz.test.Color', 'BLUE'), 2)
    eq(pb.enum('.qz.test.Color', 1), 'GREEN')
    eq(pb.enum('qz.test.Color', 9), nil)
    eq(pb.encode('qz.test.Player', {color = 2}), pb.encode('qz.test.Player', {color = 'BLUE'}))
    fails("unknown value 'PINK' of enum '.qz.test.Color'", pb.encode, 'qz.test.Player', {color = 'PINK'})
    pb.option 'enum_as_value'
    eq(pb.decode('qz.test.Player', pb.encode('qz.test.Player', {history = {'RED', 'BLUE'}})).history, {0, 2})
    pb.option 'enum_as_name'

    -- Decoding a oneof names the member that is set and drops the others (the last one wins).
    local both = pb.encode('qz.test.Player', {say = 'hi'}) .. pb.encode('qz.test.Player', {wait = 3})
    eq(pb.decode('qz.test.Player', both), {wait = 3, action = 'wait'})
    local into = {say = 'old', action = 'say'}
    eq(pb.decode('qz.test.Player', pb.encode('qz.test.Player', {wait = 1}), into), {wait = 1, action = 'wait'})
    -- Encoding writes only the member the oneof's key names, when it names one.
    eq(pb.decode('qz.test.Player', pb.encode('qz.test.Player', {say = 'a', wait = 2, action = 'say'})),
       {say = 'a', action = 'say'})
    return 'ok')lua"),
            "ok");
}

// A hook receives the decoded table and may return a replacement, which then takes its place in
// the parent message, list or map. Setting a hook returns the previous one, so the first call
// gives nil and the last one a function.
TEST_F(PbTest, HooksRunOnEveryDecodedMessageOfTheirTypeWhenEnabled) {
  // The count of 4 comes from one `pos`, two `path` elements and one `marks` value; the decode
  // before enable_hooks adds nothing. The sums are 1 + 2 = 3, then 3 and 4 for the points with one
  // coordinate, and 0 for the empty one. A hook's error gets the path of the field being decoded
  // in front. Schema changes are refused inside a hook because the running decode is still using
  // the loaded types.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    pb.option 'no_default_values'
    local seen = 0
    eq(pb.hook('qz.test.Point', function(p) seen = seen + 1; return {sum = (p.x or 0) + (p.y or 0)} end), nil)
    local bytes = pb.encode('qz.test.Player', {pos = {x = 1, y = 2}, path = {{x = 3}, {y = 4}}, marks = {[1] = {}}})
    eq(pb.decode('qz.test.Player', bytes).pos, {x = 1, y = 2})  -- hooks are off by default
    pb.option 'enable_hooks'
    eq(pb.decode('qz.test.Player', bytes), {pos = {sum = 3}, path = {{sum = 3}, {sum = 4}}, marks = {[1] = {sum = 0}}})
    eq(seen, 4)
    eq(pb.decode('qz.test.Point', '\8\5'), {sum = 5})
    -- A hook that returns nothing keeps the table; errors and schema changes inside hooks are errors.
    pb.hook('qz.test.Point', function(p) p.seen = true end)
    eq(pb.decode('qz.test.Point', ''), {seen = true})
    pb.hook('qz.test.Point', function() error('boom') end)
    fails("field 'pos' of '.qz.test.Player': hook of '.qz.test.Point' failed:", pb.decode, 'qz.test.Player', bytes)
    fails('boom', pb.decode, 'qz.test.Point', '')
    pb.hook('qz.test.Point', function() pb.clear() end)
    fails('schemas cannot change while encode or decode runs', pb.decode, 'qz.test.Point', '')
    eq(type(pb.hook('qz.test.Point', nil)), 'function')
    eq(pb.decode('qz.test.Point', '\8\1'), {x = 1})
    pb.option 'disable_hooks'
    return 'ok')lua"),
            "ok");
}

// Splits the schema set into its two files so they can be loaded alone, in either order, and again
// after clearing.
TEST_F(PbTest, SchemaQueriesLoadingAndClearing) {
  gpb::FileDescriptorSet set;
  ASSERT_TRUE(set.ParseFromString(ReadSchema()));
  // The code below picks files by index: 0 is the legacy schema and 1 is the game schema that
  // imports it.
  ASSERT_EQ(set.file_size(), 2);
  gpb::FileDescriptorSet legacy, game;
  *legacy.add_file() = set.file(0);
  *game.add_file() = set.file(1);
  SetBytes("LEGACY", legacy.SerializeAsString());
  SetBytes("GAME", game.SerializeAsString());
  // Puts the importing file before the file it needs, the reverse of the order in the set.
  gpb::FileDescriptorSet reversed;
  *reversed.add_file() = set.file(1);
  *reversed.add_file() = set.file(0);
  SetBytes("REVERSED", reversed.SerializeAsString());

  // pb.load returns true and the position after the last byte read, hence #GAME + 1; with a stray
  // byte appended it returns false and the position of that byte. pb.field returns name, number,
  // type, default and label, and for a oneof member also the oneof's name and index. Clearing a
  // type by name only hides it from lookups: messages that already refer to it can still encode
  // it. Clearing a field keeps the rest of the type, and loading the schema again restores what
  // was removed.
  EXPECT_EQ(Run(R"lua(
    -- A file whose import is missing is kept pending: its own types work, the missing one raises
    -- where it is used, until it arrives; sets accumulate across loads.
    eq({pb.load(GAME)}, {true, #GAME + 1})
    eq(pb.decode('qz.test.Point', pb.encode('qz.test.Point', {x = 3})), {x = 3, y = 0})
    fails("type '.qz.legacy.Item' is not loaded", pb.encode, 'qz.test.Player', {item = {id = 1}})
    eq(pb.type('qz.legacy.Item'), nil)
    eq({pb.load(LEGACY)}, {true, #LEGACY + 1})
    eq(pb.decode('qz.test.Player', pb.encode('qz.test.Player', {item = {id = 1}})).item.id, 1)
    assert(pb.load(GAME))
    eq({pb.type('qz.test.Player')}, {'.qz.test.Player', 'Player', 'message'})
    eq({pb.type('qz.test.Player.StatsEntry')}, {'.qz.test.Player.StatsEntry', 'StatsEntry', 'map'})
    eq({pb.type('.qz.legacy.Kind')}, {'.qz.legacy.Kind', 'Kind', 'enum'})
    pb.clear()
    assert(pb.load(REVERSED))  -- files in any order

    local kinds = {}
    for name, basename, kind in pb.types() do kinds[name] = basename .. ':' .. kind end
    eq(kinds['.qz.test.Point'], 'Point:message')
    eq(kinds['.qz.legacy.Item.Extra'], 'Extra:message')
    eq(kinds['.qz.test.Color'], 'Color:enum')

    eq({pb.field('qz.legacy.Item', 'name')}, {'name', 2, 'string', 'unnamed', 'optional'})
    eq({pb.field('qz.legacy.Item', 1)}, {'id', 1, 'int32', nil, 'required'})
    eq({pb.field('qz.legacy.Item', 'packed_sockets')}, {'packed_sockets', 7, 'int32', nil, 'packed'})
    eq({pb.field('qz.test.Player', 'move')}, {'move', 10, '.qz.test.Point', nil, 'optional', 'action', 1})
    eq({pb.field('qz.test.Player', 'stats')}, {'stats', 7, '.qz.test.Player.StatsEntry', nil, 'repeated'})
    eq(pb.field('qz.test.Player', 'nope'), nil)
    local names = {}
    for name, number in pb.fields('qz.test.Point') do names[#names + 1] = name .. number end
    eq(names, {'x1', 'y2'})
    eq(pb.typefmt('sint64'), 'J')
    eq(pb.typefmt('qz.test.Point'), 's')

    pb.clear('qz.test.Point')
    eq(pb.type('qz.test.Point'), nil)
    fails("type 'qz.test.Point' does not exist", pb.encode, 'qz.test.Point', {})
    assert(pb.encode('qz.test.Player', {pos = {x = 1}}))  -- still usable inside other messages
    assert(pb.load(REVERSED))
    assert(pb.type('qz.test.Point'))

    -- Clearing one field rebuilds the type without it; a oneof left empty goes with its last member.
    for _, member in ipairs({'say', 'move', 'wait'}) do pb.clear('qz.test.Player', member) end
    eq(pb.field('qz.test.Player', 'move'), nil)
    eq(pb.decode('qz.test.Player', pb.encode('qz.test.Player', {say = 'x', color = 'BLUE'})),
       {color = 'BLUE', name = ''})
    assert(pb.load(REVERSED))
    eq({pb.field('qz.test.Player', 'move')}, {'move', 10, '.qz.test.Point', nil, 'optional', 'action', 1})
    pb.clear()
    eq(pb.type('qz.test.Player'), nil)

    eq(pb.load('\10\5garbage'), false)
    local ok2, at = pb.load(LEGACY .. '\255')
    eq({ok2, at}, {false, #LEGACY + 1})
    local ok3, _, why = pb.loadfile('/nonexistent/schema.pb')
    eq(ok3, false)
    assert(why:find('/nonexistent/schema.pb', 1, true))
    return 'ok')lua"),
            "ok");
}

// Malformed bytes and unsuitable tables have to end in a Lua error that says where the problem is:
// the field path and, for broken bytes, the position counted from 1. Part of each message is
// compared as plain text, not as a pattern.
TEST_F(PbTest, MalformedInputRaisesLuaErrors) {
  // Tag 0x72 is 14 * 8 + 2, the length-delimited field `buddy`, so nest(n) wraps n messages into
  // each other; 100 levels are accepted and 101 refused. In '\18\1\8' the inner message has only
  // the tag of x and no value, which gives the path 'pos.x' and position 4, just past the input.
  // The skipped fields all use number 31, once per wire type, and y = 2 after them shows that
  // decoding resumed at the right byte. A cyclic table is stopped by a depth limit and not by
  // endless recursion.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    local function nest(levels)
      local bytes = ''
      for _ = 1, levels do bytes = pb.pack('vs', 0x72, bytes) end
      return bytes
    end
    local decodes = {
      -- type, bytes, part of the error
      {'qz.test.Point', '\8', "'.qz.test.Point': truncated varint at position 2"},
      {'qz.test.Point', '\8\255\255\255\255\255\255\255\255\255\255', 'varint'},
      {'qz.test.Player', '\10\5ab', 'length 5 at position 2 runs past the end'},
      {'qz.test.Player', '\18\1\8', "field 'pos.x' of '.qz.test.Player': truncated varint at position 4"},
      {'qz.test.Point', '\13\1\0\0\0', 'wire type 32-bit does not match field type int32'},
      {'qz.test.Player', '\10\1', "field 'name'"},
      {'qz.test.Point', '\15', 'invalid wire type 7 at position 1'},
      {'qz.test.Point', '\0', 'invalid field number 0'},
      {'qz.test.Point', '\12', 'unexpected end-group tag'},
      {'qz.test.Point', '\195\1\8\1', 'missing end-group tag'},
      {'qz.legacy.Item', '\67\72\1', 'missing end-group tag for field 8'},
      {'qz.test.Player', '\10\2\192\128', 'invalid UTF-8'},
      {'qz.test.Player', '\58\4\10\2\255\254', "field 'stats' of '.qz.test.Player': invalid UTF-8"},
      {'qz.test.Player', nest(101), 'messages nested deeper than 100 levels'},
      {'qz.test.Point', string.rep('\195\1', 200), 'groups nested deeper than 100'},
      {'qz.test.Nope', '', "type 'qz.test.Nope' does not exist"},
    }
    for i, c in ipairs(decodes) do
      local ok, err = pcall(pb.decode, c[1], c[2])
      assert(not ok, 'decode case ' .. i .. ' did not fail')
      assert(err:find(c[3], 1, true), 'decode case ' .. i .. ': ' .. err)
      assert(err:find('pb.decode: ', 1, true), err)
    end
    assert(pb.decode('qz.test.Player', nest(100)))
    -- Unknown fields of every wire type are skipped.
    eq(pb.decode('qz.test.Point', pb.fromhex '08 01 F8 01 05 F9 01 01 02 03 04 05 06 07 08 FA 01 01 00 FD 01 01 02 03 04 FB 01 08 01 FC 01 10 02'),
       {x = 1, y = 2})

    local cyclic = {}
    cyclic.buddy = cyclic
    local encodes = {
      {'qz.test.Player', {name = {}}, "field 'name' of '.qz.test.Player': string expected, got table"},
      {'qz.test.Player', {pos = 5}, 'table expected for message field, got number'},
      {'qz.test.Player', {scores = 5}, 'table expected for repeated field'},
      {'qz.test.Player', {path = {{x = 1}, {x = 'a'}}}, "field 'path[2].x'"},
      {'qz.test.Player', {stats = {hp = 'x'}}, "field 'stats'"},
      {'qz.test.Player', {stats = {[{}] = 1}}, 'string expected, got table'},
      {'qz.test.Player', {name = '\255'}, 'invalid UTF-8'},
      {'qz.test.Player', cyclic, 'is the table cyclic?'},
      {'qz.test.Scalars', {flag = 'yes'}, 'boolean expected, got string'},
      {'qz.test.Scalars', {db = {}}, 'number expected, got table'},
      {'qz.test.Player', 'not a table', 'bad argument #2 (table expected, got string)'},
    }
    for i, c in ipairs(encodes) do
      local ok, err = pcall(pb.encode, c[1], c[2])
      assert(not ok, 'encode case ' .. i .. ' did not fail')
      assert(err:find(c[3], 1, true), 'encode case ' .. i .. ': ' .. err)
    end
    fails('bad argument #2 (string, pb.Buffer or pb.Slice expected, got table)', pb.decode, 'qz.test.Point', {})
    fails('bad argument #1 (string expected, got no value)', pb.decode)
    return 'ok')lua"),
            "ok");
}

}  // namespace
