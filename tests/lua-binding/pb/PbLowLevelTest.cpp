// pb.pack/pb.unpack formats, pb.conv, pb.buffer, pb.slice and pb.io.
#include "PbFixture.h"

namespace {

using pbtest::PbTest;

// Each row is packed and checked as hex, then the same bytes are unpacked and must give the row's
// own values. A value that changes on the way, such as 1e300 as a float, therefore has to be
// tested apart from the table. For 300, 'v' writes the low seven bits 2C with the continuation bit
// as AC, then the remaining 02. -1 is extended to 64 bits and takes ten bytes, while zigzag 'j'
// turns it into 01. Values starting with "#" are 64-bit integers passed as decimal text in both
// directions.
TEST_F(PbTest, PackAndUnpackEveryFormat) {
  // Two strings of 100 bytes make a body of 200, whose length is the varint C8 01, so eight hex
  // characters show the prefix and the first 'a'. Positions count from 1: in 'v+v' the first read
  // ends at 2, the move by 1 skips the value 2, and the last read gives 3. The failing calls are
  // closures because each must run inside pcall, and the row number in the message tells which one
  // went wrong.
  EXPECT_EQ(Run(R"lua(
    local cases = {
      -- format, values, bytes
      {'v', {300}, 'AC 02'},
      {'v', {-1}, 'FF FF FF FF FF FF FF FF FF 01'},
      {'d', {1}, '01 00 00 00'},
      {'q', {-2}, 'FE FF FF FF FF FF FF FF'},
      {'s', {'ab'}, '02 61 62'},
      {'b', {true}, '01'},
      {'f', {1.5}, '00 00 C0 3F'},
      {'F', {-2}, '00 00 00 00 00 00 00 C0'},
      {'i', {-1}, 'FF FF FF FF FF FF FF FF FF 01'},
      {'j', {-1}, '01'},
      {'u', {4294967295}, 'FF FF FF FF 0F'},
      {'x', {4294967295}, 'FF FF FF FF'},
      {'y', {-2}, 'FE FF FF FF'},
      {'I', {'#-9223372036854775808'}, '80 80 80 80 80 80 80 80 80 01'},
      {'J', {'#-9223372036854775808'}, 'FF FF FF FF FF FF FF FF FF 01'},
      {'U', {'#18446744073709551615'}, 'FF FF FF FF FF FF FF FF FF 01'},
      {'X', {'#18446744073709551615'}, 'FF FF FF FF FF FF FF FF'},
      {'Y', {-1}, 'FF FF FF FF FF FF FF FF'},
      {'v s i', {8, 'x', 3}, '08 01 78 03'},
    }
    for _, c in ipairs(cases) do
      local bytes = pb.pack(c[1], unpack(c[2]))
      eq(hex(bytes), c[3], c[1])
      eq({pb.unpack(bytes, c[1])}, c[2], c[1])
    end
    -- "(" ... ")" wraps in a length prefix, as a nested message is written.
    eq(hex(pb.pack('v(vv)', 0x12, 8, 1)), '12 02 08 01')
    eq(hex(pb.pack('(' .. string.rep('c', 2) .. ')', string.rep('a', 100), string.rep('b', 100))):sub(1, 8), 'C8 01 61')
    -- Positions: "@" reads it, "*" sets it, "+" moves it, "c" reads a count of bytes.
    local data = pb.pack('vvv', 1, 2, 3)
    eq({pb.unpack(data, '@v@')}, {1, 1, 2})
    eq(pb.unpack(data, '*v', 3), 3)
    eq({pb.unpack(data, 'v+v', 1)}, {1, 3})
    eq({pb.unpack('abcdef', 'c@', 3)}, {'abc', 4})

    local bad = {
      {function() return pb.unpack('\255', 'v') end, 'truncated varint at position 1'},
      {function() return pb.unpack('\1\2', 'd') end, 'truncated 32-bit value at position 1'},
      {function() return pb.unpack('\5ab', 's') end, 'length 5 at position 1 runs past the end'},
      {function() return pb.unpack('abc', 'c', 5) end, 'truncated data at position 1'},
      {function() return pb.unpack('abc', '*', 9) end, 'position out of the current view'},
      {function() return pb.unpack('', 'z') end, "invalid format character 'z'"},
      {function() return pb.pack('i', 2^31) end, 'bad argument #2 (integer out of range: 2147483648)'},
      {function() return pb.pack('v', 0.5) end, 'bad argument #2 (integer expected, got number)'},
      {function() return pb.pack('s') end, 'bad argument #2 (string, pb.Buffer or pb.Slice expected, got no value)'},
      {function() return pb.pack('b', 1) end, 'boolean expected, got number'},
      {function() return pb.pack('(v', 1) end, "unclosed '('"},
      {function() return pb.pack('v)', 1) end, "unmatched ')'"},
      {function() return pb.fromhex('0G') end, 'malformed hex string'},
      {function() return pb.fromhex('012') end, 'malformed hex string'},
    }
    for i, c in ipairs(bad) do
      local ok, err = pcall(c[1])
      assert(not ok, 'case ' .. i .. ' did not fail')
      assert(err:find(c[2], 1, true), 'case ' .. i .. ': ' .. err)
    end
    eq(pb.unpack(pb.pack('f', 1e300), 'f'), math.huge)  -- beyond float range: infinity
    eq(pb.fromhex(' 0a Ff\n'), '\10\255')
    eq(hex('\1\2\3', 2), '02 03')
    return 'ok')lua"),
            "ok");
}

// The sint rows are zigzag: -1 becomes 1, and 2147483647 doubles to 4294967294. The smallest
// 64-bit value maps to all one bits, which read as signed give -1. The 32-bit functions keep the
// low 32 bits instead of raising an error, so 2^32 + 5 gives 5. Floats become their bit pattern:
// 1.5 is 0x3FC00000, or 1069547520. The -0.1 row feeds one function into the other, so all 64 bits
// must survive in between.
TEST_F(PbTest, ConvMapsValuesToTheirWireIntegers) {
  EXPECT_EQ(Run(R"lua(
    local cases = {
      -- function, argument, result
      {'encode_sint32', -1, 1},
      {'decode_sint32', 1, -1},
      {'encode_sint32', 2147483647, 4294967294},
      {'decode_sint32', 4294967295, -2147483648},
      {'encode_sint64', '#-9223372036854775808', -1},
      {'decode_sint64', -1, '#-9223372036854775808'},
      {'decode_sint64', 4, 2},
      {'encode_int32', 4294967295, -1},
      {'decode_int32', -1, -1},
      {'encode_uint32', 2^32 + 5, 5},
      {'decode_uint32', -1, 4294967295},
      {'encode_float', 1.5, 1069547520},
      {'decode_float', 1069547520, 1.5},
      {'encode_double', 1, '#4607182418800017408'},
      {'decode_double', '#4607182418800017408', 1},
      {'decode_double', conv.encode_double(-0.1), -0.1},
    }
    for _, c in ipairs(cases) do eq(conv[c[1]](c[2]), c[3], c[1] .. '(' .. tostring(c[2]) .. ')') end
    fails('pb.conv.encode_sint32: bad argument #1 (integer expected, got string)', conv.encode_sint32, 'x')
    return 'ok')lua"),
            "ok");
}

TEST_F(PbTest, BufferCollectsPackedValues) {
  EXPECT_EQ(Run(R"lua(
    loadschema()
    local b = buffer.new('\1')
    eq(b:pack('v', 300), b)
    b:pack('s', 'hi')
    eq(#b, 6)
    eq(b:len(), 6)
    eq(b:tohex(), '01 AC 02 02 68 69')
    eq(b:result(2, 3), '\172\2')
    eq(pb.result(b, -2), 'hi')
    fails("invalid format character 'z'", b.pack, b, 'vz', 1)
    eq(#b, 6)  -- a failed pack adds nothing
    b:reset('x', buffer.new('y'))
    eq(b:result(), 'xy')
    b:reset()
    eq(#b, 0)
    local m = buffer.new(pb.encode('qz.test.Point', {x = 5}))
    eq(pb.decode('qz.test.Point', m), {x = 5, y = 0})
    assert(tostring(b):find('pb.Buffer', 1, true))
    fails('bad argument #1 (pb.Buffer expected, got table)', buffer.pack, {}, 'v', 1)
    eq(buffer.pack('v', 1), '\1')  -- without a buffer: the bytes as a string
    return 'ok')lua"),
            "ok");
}

// Reading 0A, 'ab' and 12 leaves the slice at the length byte 04; enter consumes it and narrows
// the view to bytes 7 to 10. Plain positions are relative to that view, so '@' gives 3 where
// level(2) gives 9. Decoding then sees only 10 02, which is why x falls back to 0. After leave the
// outer view stands behind the nested message, with nothing left to read.
TEST_F(PbTest, SliceWalksNestedMessages) {
  // The buffer is overwritten and garbage collected before the read, so a slice that merely
  // pointed into the buffer's storage would not find 'end' at position 101, after the 100 'z'
  // bytes.
  EXPECT_EQ(Run(R"lua(
    loadschema()
    local data = pb.encode('qz.test.Player', {name = 'ab', pos = {x = 1, y = 2}})
    eq(hex(data), '0A 02 61 62 12 04 08 01 10 02')
    local s = slice.new(data)
    eq({s:unpack('vs')}, {10, 'ab'})
    eq(s:unpack('v'), 18)
    eq(s:enter(), s)
    eq(s:level(), 2)
    eq({s:len()}, {4, 4})
    eq({s:unpack('v v @')}, {8, 1, 3})
    eq({s:level(2)}, {9, 7, 10})  -- position, first and last byte of the view, in the whole data
    eq(pb.decode('qz.test.Point', s), {x = 0, y = 2})  -- the rest of the current view
    eq({s:leave()}, {s, 1})
    eq(s:len(), 0)
    eq(s:level(3), nil)

    s:reset('\1\2\3\4', 2, 3)
    eq(s:result(), '\2\3')
    eq(s:tohex(), '02 03')
    eq(s:enter(2, 2):unpack('c', 1), '\3')
    fails('length 5 at position 1 runs past the end', function() slice.new('\5ab'):enter() end)
    fails('position out of the current view', function() slice.new('ab'):unpack('+', 3) end)
    eq({slice.unpack('\8\1', 'vv')}, {8, 1})
    -- A slice keeps its bytes alive, also when made from a buffer that changes later.
    local b = buffer.new(string.rep('z', 100), 'end')
    local kept = slice.new(b)
    b:reset('other')
    collectgarbage()
    collectgarbage()
    eq(kept:unpack('*c', 101, 3), 'end')
    assert(tostring(kept):find('pb.Slice', 1, true))
    return 'ok')lua"),
            "ok");
}

// The zero byte shows that content is not cut as a C string, and the buffer argument that dump
// joins pieces of different types. Removing the file both cleans up and sets up the failing read,
// which returns nil and a message instead of raising an error. The path is searched as plain text
// because it may hold pattern characters.
TEST_F(PbTest, IoReadsAndWritesWholeFiles) {
  EXPECT_EQ(Run(R"lua(
    local path = os.tmpname()
    eq(pbio.dump(path, 'a\0', buffer.new('b')), true)
    eq(pbio.read(path), 'a\0b')
    os.remove(path)
    local none, why = pbio.read(path)
    eq(none, nil)
    assert(why:find(path, 1, true), why)
    return 'ok')lua"),
            "ok");
}

}  // namespace
