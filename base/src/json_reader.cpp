#include "base/json_reader.hpp"

namespace base {

namespace {

using Json = nlohmann::json;

// The library's own builder of values, told to stop at the first container past the limit, so that nothing
// deeper is read at all. (Its parser callback could refuse depth too, but costs six times the parse.)
class LimitedBuilder {
 public:
  explicit LimitedBuilder(Json& result) : builder_(result) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return builder_.string(value); }
  bool binary(Json::binary_t& value) { return builder_.binary(value); }
  bool key(Json::string_t& value) { return builder_.key(value); }
  bool start_object(std::size_t size) { return ++depth_ <= kMaxJsonNesting && builder_.start_object(size); }
  bool end_object() {
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= kMaxJsonNesting && builder_.start_array(size); }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  // Throws the library's exception, as its own parse does: the reading stops early only when too deep.
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return builder_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> builder_;
  int depth_ = 0;
};

}  // namespace

std::expected<Json, std::string> read_json(std::string_view text) {
  Json result;
  LimitedBuilder builder(result);
  try {
    if (!Json::sax_parse(text, &builder)) return std::unexpected("nested too deeply");
  } catch (const Json::parse_error& error) {
    // Only where: the parser's own words quote the text.
    return std::unexpected("at byte " + std::to_string(error.byte));
  } catch (const Json::exception&) {
    return std::unexpected("a number out of range");
  }
  return result;
}

}  // namespace base
