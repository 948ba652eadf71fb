package com.qz.player;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A small JSON object (the JDK has no JSON library): parsed from text, written back with its keys
 * in their order. Values are String, Long, Double, Boolean, JsonObject, List or NULL.
 */
public final class JsonObject {
  /** JSON's null as a value. */
  public static final Object NULL =
      new Object() {
        @Override
        public String toString() {
          return "null";
        }
      };

  private final Map<String, Object> values = new LinkedHashMap<>();

  public static JsonObject parse(String text) {
    Parser p = new Parser(text);
    p.skipSpace();
    JsonObject o = p.object();
    p.skipSpace();
    if (p.pos != text.length()) throw p.error("text after the object");
    return o;
  }

  public JsonObject put(String key, Object value) {
    values.put(key, value == null ? NULL : value);
    return this;
  }

  public boolean has(String key) {
    return values.containsKey(key);
  }

  public String getString(String key, String fallback) {
    Object v = values.get(key);
    return v instanceof String ? (String) v : fallback;
  }

  public int getInt(String key, int fallback) {
    Object v = values.get(key);
    return v instanceof Number ? ((Number) v).intValue() : fallback;
  }

  @Override
  public String toString() {
    StringBuilder out = new StringBuilder();
    write(out, this);
    return out.toString();
  }

  private static void write(StringBuilder out, Object v) {
    if (v instanceof JsonObject) {
      out.append('{');
      boolean first = true;
      for (Map.Entry<String, Object> e : ((JsonObject) v).values.entrySet()) {
        if (!first) out.append(',');
        first = false;
        quote(out, e.getKey());
        out.append(':');
        write(out, e.getValue());
      }
      out.append('}');
    } else if (v instanceof List) {
      out.append('[');
      boolean first = true;
      for (Object e : (List<?>) v) {
        if (!first) out.append(',');
        first = false;
        write(out, e);
      }
      out.append(']');
    } else if (v instanceof String) {
      quote(out, (String) v);
    } else {
      out.append(v);
    }
  }

  private static void quote(StringBuilder out, String s) {
    out.append('"');
    for (int i = 0; i < s.length(); ++i) {
      char c = s.charAt(i);
      if (c == '"' || c == '\\') out.append('\\').append(c);
      else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    out.append('"');
  }

  private static final class Parser {
    final String text;
    int pos;

    Parser(String text) {
      this.text = text;
    }

    JsonException error(String what) {
      return new JsonException("invalid JSON at " + pos + ": " + what);
    }

    void skipSpace() {
      while (pos < text.length() && Character.isWhitespace(text.charAt(pos))) ++pos;
    }

    char peek() {
      if (pos >= text.length()) throw error("unexpected end");
      return text.charAt(pos);
    }

    void expect(char c) {
      if (peek() != c) throw error("expected '" + c + "'");
      ++pos;
    }

    JsonObject object() {
      JsonObject o = new JsonObject();
      expect('{');
      skipSpace();
      if (peek() == '}') {
        ++pos;
        return o;
      }
      while (true) {
        skipSpace();
        String key = string();
        skipSpace();
        expect(':');
        o.put(key, value());
        skipSpace();
        if (peek() == ',') {
          ++pos;
          continue;
        }
        expect('}');
        return o;
      }
    }

    Object value() {
      skipSpace();
      char c = peek();
      if (c == '{') return object();
      if (c == '"') return string();
      if (c == '[') {
        ++pos;
        List<Object> list = new ArrayList<>();
        skipSpace();
        if (peek() == ']') {
          ++pos;
          return list;
        }
        while (true) {
          list.add(value());
          skipSpace();
          if (peek() == ',') {
            ++pos;
            continue;
          }
          expect(']');
          return list;
        }
      }
      if (text.startsWith("true", pos)) {
        pos += 4;
        return Boolean.TRUE;
      }
      if (text.startsWith("false", pos)) {
        pos += 5;
        return Boolean.FALSE;
      }
      if (text.startsWith("null", pos)) {
        pos += 4;
        return NULL;
      }
      int start = pos;
      while (pos < text.length() && "+-.eE0123456789".indexOf(text.charAt(pos)) >= 0) ++pos;
      String number = text.substring(start, pos);
      if (number.isEmpty()) throw error("unexpected '" + c + "'");
      try {
        if (number.matches("-?\\d+")) return Long.valueOf(number);
        return Double.valueOf(number);
      } catch (NumberFormatException e) {
        pos = start;
        throw error("bad number '" + number + "'");
      }
    }

    String string() {
      expect('"');
      StringBuilder out = new StringBuilder();
      while (true) {
        char c = peek();
        ++pos;
        if (c == '"') return out.toString();
        if (c != '\\') {
          out.append(c);
          continue;
        }
        char e = peek();
        ++pos;
        switch (e) {
          case 'n': out.append('\n'); break;
          case 't': out.append('\t'); break;
          case 'r': out.append('\r'); break;
          case 'b': out.append('\b'); break;
          case 'f': out.append('\f'); break;
          case 'u':
            if (pos + 4 > text.length()) throw error("short \\u escape");
            try {
              out.append((char) Integer.parseInt(text.substring(pos, pos + 4), 16));
            } catch (NumberFormatException x) {
              throw error("bad \\u escape");
            }
            pos += 4;
            break;
          default: out.append(e);
        }
      }
    }
  }
}
