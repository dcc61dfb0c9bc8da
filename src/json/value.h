// A parsed JSON value. Whole numbers stay apart from numbers written with a fraction or an
// exponent (12 is an unsigned integer, 12.0 and 1e2 are floats), and objects keep their members
// in text order, repeated keys included, so record readers can refuse a key given twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tsl::json {

// Where reading of a value stopped in its text (1-based); line 0 means the value has no text.
struct Position {
  uint32_t line = 0;
  uint32_t column = 0;
  bool known() const { return line != 0; }
};

struct Member;

class Value {
public:
  enum class Type : uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // Special members are defined after Member is complete (clang needs it for the variant).
  Value();
  Value(std::nullptr_t);
  Value(const Value &);
  Value(Value &&) noexcept;
  Value &operator=(const Value &);
  Value &operator=(Value &&) noexcept;
  ~Value();
  static Value boolean(bool b);
  static Value uint(uint64_t u);
  // A negative whole number; a non-negative one is stored as uint.
  static Value sint(int64_t i);
  static Value number(double d);
  static Value string(std::string s);
  static Value array();
  static Value array(Array a);
  static Value object();
  static Value object(Object o);

  Type type() const { return static_cast<Type>(m_data.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_number() const {
    return type() == Type::UInt || type() == Type::Int || type() == Type::Float;
  }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  bool as_bool() const { return std::get<bool>(m_data); }
  uint64_t as_uint() const { return std::get<uint64_t>(m_data); }
  int64_t as_int() const { return std::get<int64_t>(m_data); }
  double as_float() const { return std::get<double>(m_data); }
  // Any number as the nearest double.
  double as_double() const;
  const std::string &as_string() const { return std::get<std::string>(m_data); }
  std::string &as_string() { return std::get<std::string>(m_data); }
  const Array &as_array() const { return std::get<Array>(m_data); }
  Array &as_array() { return std::get<Array>(m_data); }
  const Object &as_object() const { return std::get<Object>(m_data); }
  Object &as_object() { return std::get<Object>(m_data); }

  // The last member with this exact key, or nullptr (also when this is not an object).
  const Value *find(std::string_view key) const;
  Value *find(std::string_view key) { return const_cast<Value *>(std::as_const(*this).find(key)); }

  // What was found, for fault texts: null, boolean `true`, integer `5`, floating point `1.5`,
  // string "abc", sequence, map.
  std::string describe() const;

  bool operator==(const Value &other) const;

  Position pos;

private:
  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, Array, Object> m_data;
};

struct Member {
  std::string key;
  Value value;
  Position key_pos; // after the key's closing quote

  bool operator==(const Member &other) const { return key == other.key && value == other.value; }
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(const Value &) = default;
inline Value::Value(Value &&) noexcept = default;
inline Value &Value::operator=(const Value &) = default;
inline Value &Value::operator=(Value &&) noexcept = default;
inline Value::~Value() = default;
inline bool Value::operator==(const Value &other) const { return m_data == other.m_data; }

// Fault texts shared by every reader of values (records, command arguments).
std::string invalid_type(const Value &found, std::string_view expected);
std::string invalid_value(const Value &found, std::string_view expected);
// "<message> at line L column C" when the position is known, the message alone otherwise.
std::string at_position(std::string message, Position pos);

} // namespace tsl::json
