/*
 * Builds and searches str objects by working directly on their character storage, with short cuts
 * for ASCII and one-byte texts and the general interpreter calls for the rest. Lower-casing feeds
 * the substring tests, while join_values and TextBuilder turn values into str pieces and hand them
 * to concat, which allocates the result once. join_inserting_before does a join and an insertion
 * in one pass, reading the pieces through Joined as if they were already one text. Functions
 * returning a Ref give null on failure; the int searches that can fail give -1.
 */
#include "common/text.hpp"

#include <cstring>

#include "common/call.hpp"

namespace common {
namespace {

// The ASCII text with its letters mapped by `map`, or the text itself
// when no letter changes.
template <typename Map>
Ref map_ascii(PyObject* text, Map map) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    const auto* data = static_cast<const Py_UCS1*>(PyUnicode_DATA(text));
    Py_ssize_t first = 0;
    // Finds the first character that changes, so an already mapped text costs no allocation.
    // Lowering "abCd" stops at 2.
    while (first < length && map(data[first]) == data[first]) {
        ++first;
    }
    if (first == length) {
        return Ref::borrow(text);
    }
    // A maximum of 127 gives an ASCII str, one byte per character, which the byte writes below
    // depend on.
    Ref result = Ref::steal(PyUnicode_New(length, 127));
    if (!result) {
        return {};
    }
    auto* out = static_cast<Py_UCS1*>(PyUnicode_DATA(result.get()));
    std::memcpy(out, data, static_cast<std::size_t>(first));
    for (Py_ssize_t i = first; i < length; ++i) {
        out[i] = map(data[i]);
    }
    return result;
}

Py_UCS1 ascii_lower(Py_UCS1 ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }
Py_UCS1 ascii_upper(Py_UCS1 ch) { return ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch; }

// Fails with an error pending when a piece is missing; an earlier failure
// must have set one.
bool missing_piece() {
    if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_SystemError, "text piece missing without an error");
    }
    return false;
}

}  // namespace

Ref lower(PyObject* text, PyObject* method) {
    if (PyUnicode_IS_ASCII(text)) {
        return map_ascii(text, ascii_lower);
    }
    // Case mapping outside ASCII may change the length, so it is left to the given method, called
    // with the text as its sole argument.
    return Ref::steal(PyObject_Vectorcall(method, &text, 1, nullptr));
}

Ref upper(PyObject* text, PyObject* method) {
    if (PyUnicode_IS_ASCII(text)) {
        return map_ascii(text, ascii_upper);
    }
    return Ref::steal(PyObject_Vectorcall(method, &text, 1, nullptr));
}

namespace {

// Whether `word` occurs in `data`: for the short words searched here, a
// first-byte scan then an inline compare beats the C library's general
// search and its set-up.
bool bytes_contain(const unsigned char* data, std::size_t length, const unsigned char* word,
                   std::size_t word_length) {
    if (word_length == 0) {
        return true;
    }
    if (word_length > length) {
        return false;
    }
    // The last place a match can start: 10 bytes and a 3-byte word give offset 7. The checks above
    // keep this from falling before the data.
    const unsigned char* last = data + (length - word_length);
    for (const unsigned char* at = data; at <= last; ++at) {
        // The count includes `last` itself and nothing beyond it, so the compare below stays
        // within the data.
        at = static_cast<const unsigned char*>(
            std::memchr(at, word[0], static_cast<std::size_t>(last - at) + 1));
        if (at == nullptr) {
            return false;
        }
        std::size_t same = 1;
        while (same < word_length && at[same] == word[same]) {
            ++same;
        }
        if (same == word_length) {
            return true;
        }
    }
    return false;
}

}  // namespace

int contains(PyObject* text, PyObject* needle) {
    // One-byte texts compare byte for byte: the same answer without the
    // general set-up.
    if (PyUnicode_KIND(text) == PyUnicode_1BYTE_KIND &&
        PyUnicode_KIND(needle) == PyUnicode_1BYTE_KIND) {
        return bytes_contain(static_cast<const unsigned char*>(PyUnicode_DATA(text)),
                             static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)),
                             static_cast<const unsigned char*>(PyUnicode_DATA(needle)),
                             static_cast<std::size_t>(PyUnicode_GET_LENGTH(needle)));
    }
    return PyUnicode_Contains(text, needle);
}

int contains_any(PyObject* text, PyObject* const* needles, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int found = contains(text, needles[i]);
        // Nonzero covers both a match (1) and an error (-1), so a failed search ends the loop too.
        if (found != 0) {
            return found;
        }
    }
    return 0;
}

int lowered_contains_any(PyObject* text, PyObject* const* needles, std::size_t count,
                         PyObject* method) {
    // Room for the lower-cased copy of a short ASCII text, such as an address.
    constexpr std::size_t room = 512;
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    bool in_place = PyUnicode_IS_ASCII(text) && length <= room;
    // The fast path reads needles as one-byte data, so a single non-ASCII needle sends the whole
    // search to the general path.
    for (std::size_t i = 0; in_place && i < count; ++i) {
        in_place = PyUnicode_IS_ASCII(needles[i]);
    }
    if (!in_place) {
        Ref lowered = lower(text, method);
        return lowered ? contains_any(lowered.get(), needles, count) : -1;
    }
    // ASCII letters are all that lower() changes in an ASCII text.
    unsigned char lowered[room];
    const Py_UCS1* data = PyUnicode_1BYTE_DATA(text);
    for (std::size_t i = 0; i < length; ++i) {
        lowered[i] = static_cast<unsigned char>(ascii_lower(data[i]));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes_contain(lowered, length, PyUnicode_1BYTE_DATA(needles[i]),
                          static_cast<std::size_t>(PyUnicode_GET_LENGTH(needles[i])))) {
            return 1;
        }
    }
    return 0;
}

bool equals_ascii(PyObject* text, const char* ascii) {
    // The ASCII test goes first because it makes length in characters equal length in bytes, as
    // the next two comparisons assume.
    return PyUnicode_IS_ASCII(text) &&
           static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)) == std::strlen(ascii) &&
           std::memcmp(PyUnicode_DATA(text), ascii, std::strlen(ascii)) == 0;
}

namespace {

// Copies `length` characters of `kind` into `out` of the wider `out_kind`
// (a narrower piece never needs checking: every one of its characters fits).
template <typename From, typename To>
void widen_as(const void* from, Py_ssize_t length, void* out) {
    const auto* in = static_cast<const From*>(from);
    auto* to = static_cast<To*>(out);
    for (Py_ssize_t i = 0; i < length; ++i) {
        to[i] = in[i];
    }
}

void widen(const void* from, int kind, Py_ssize_t length, char* out, int out_kind) {
    if (kind == PyUnicode_1BYTE_KIND) {
        if (out_kind == PyUnicode_2BYTE_KIND) {
            widen_as<Py_UCS1, Py_UCS2>(from, length, out);
        } else {
            widen_as<Py_UCS1, Py_UCS4>(from, length, out);
        }
    } else {
        // Reached only for a 2-byte piece in a 4-byte result, because the caller copies equal
        // kinds itself and no piece is wider than the result.
        widen_as<Py_UCS2, Py_UCS4>(from, length, out);
    }
}
}  // namespace

Ref concat(PyObject* const* pieces, std::size_t count) {
    Py_ssize_t length = 0;
    Py_UCS4 max_char = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Py_ssize_t piece = PyUnicode_GET_LENGTH(pieces[i]);
        // Compared by subtraction, since adding first could overflow.
        if (piece > PY_SSIZE_T_MAX - length) {
            PyErr_NoMemory();
            return {};
        }
        length += piece;
        // This is the upper bound for the piece's storage (127, 255, 65535 or 1114111), not its
        // actual largest character. The highest bound gives a result at least as wide as every
        // piece: 127 and 255 give 255.
        const Py_UCS4 piece_max = PyUnicode_MAX_CHAR_VALUE(pieces[i]);
        max_char = piece_max > max_char ? piece_max : max_char;
    }
    if (count == 1) {
        // A lone piece is returned as the same object with a new reference, without copying.
        return Ref::borrow(pieces[0]);
    }
    Ref result = Ref::steal(PyUnicode_New(length, max_char));
    if (!result) {
        return {};
    }
    const int kind = PyUnicode_KIND(result.get());
    auto* out = static_cast<char*>(PyUnicode_DATA(result.get()));
    Py_ssize_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* piece = pieces[i];
        const Py_ssize_t piece_length = PyUnicode_GET_LENGTH(piece);
        if (piece_length == 0) {
            continue;
        }
        const int piece_kind = PyUnicode_KIND(piece);
        if (piece_kind == kind) {
            // `at` counts characters and `kind` is the bytes per character, so position 3 in a
            // 2-byte result is byte offset 6.
            std::memcpy(out + at * kind, PyUnicode_DATA(piece),
                        static_cast<std::size_t>(piece_length) * static_cast<std::size_t>(kind));
        } else {
            widen(PyUnicode_DATA(piece), piece_kind, piece_length, out + at * kind, kind);
        }
        at += piece_length;
    }
    return result;
}

namespace {

// The joined text of exact str pieces read through their offsets.
class Joined {
public:
    // Records where each piece begins, plus the total at the end: lengths 3, 0 and 4 give 0, 3, 3,
    // 7. The array has a fixed size, so callers must keep count within max_pieces.
    Joined(PyObject* const* pieces, std::size_t count) : pieces_(pieces), count_(count) {
        starts_[0] = 0;
        for (std::size_t i = 0; i < count; ++i) {
            starts_[i + 1] = starts_[i] + PyUnicode_GET_LENGTH(pieces[i]);
        }
    }
    static constexpr std::size_t max_pieces = 40;

    Py_ssize_t length() const { return starts_[count_]; }
    Py_ssize_t start(std::size_t i) const { return starts_[i]; }
    PyObject* piece(std::size_t i) const { return pieces_[i]; }
    std::size_t count() const { return count_; }

    // Whether `needle` occurs at `at` in the joined text.
    bool matches_at(PyObject* needle, Py_ssize_t at) const {
        const Py_ssize_t length = PyUnicode_GET_LENGTH(needle);
        // A candidate start is worked out backwards from one character of the needle, so it can be
        // negative or leave too little text after it.
        if (at < 0 || at + length > this->length()) {
            return false;
        }
        std::size_t i = 0;
        // Finds the piece holding `at`, stepping over empty ones. It ends because a non-empty
        // needle that fits puts `at` below the total length.
        while (starts_[i + 1] <= at) {
            ++i;
        }
        for (Py_ssize_t k = 0; k < length; ++k, ++at) {
            // The needle may run across pieces, so the piece index moves on whenever `at` passes
            // the end of the current one.
            while (starts_[i + 1] <= at) {
                ++i;
            }
            if (PyUnicode_READ_CHAR(pieces_[i], at - starts_[i]) !=
                PyUnicode_READ_CHAR(needle, k)) {
                return false;
            }
        }
        return true;
    }

private:
    PyObject* const* pieces_;
    std::size_t count_;
    Py_ssize_t starts_[max_pieces + 1];
};

// Appends text[from, to) to out at *at.
void copy_part(PyObject* out, Py_ssize_t& at, PyObject* text, Py_ssize_t from, Py_ssize_t to) {
    if (to > from) {
        PyUnicode_CopyCharacters(out, at, text, from, to - from);
        at += to - from;
    }
}

}  // namespace

Ref join_inserting_before(PyObject* const* pieces, std::size_t count, PyObject* needle,
                          PyObject* insert, bool& found, bool& overflow) {
    constexpr std::size_t max_hits = 16;
    // These flags tell null results apart. With overflow set, the limits here were exceeded and
    // nothing was decided; with both false and no error pending, the needle does not occur;
    // otherwise an error is pending.
    found = false;
    overflow = count > Joined::max_pieces;
    const Py_ssize_t needle_length = PyUnicode_GET_LENGTH(needle);
    if (overflow || needle_length == 0) {
        // An empty needle is reported the same way as too many pieces, leaving that case to the
        // caller.
        overflow = true;
        return {};
    }
    const Joined joined(pieces, count);
    // Every occurrence holds the needle's largest character, so only the
    // pieces that can hold that character are searched for it.
    Py_ssize_t anchor = 0;
    for (Py_ssize_t k = 1; k < needle_length; ++k) {
        // The strict comparison keeps the first of equal characters, so in "abb" the anchor is 1.
        if (PyUnicode_READ_CHAR(needle, k) > PyUnicode_READ_CHAR(needle, anchor)) {
            anchor = k;
        }
    }
    const Py_UCS4 anchor_char = PyUnicode_READ_CHAR(needle, anchor);
    Py_ssize_t hits[max_hits];
    std::size_t hit_count = 0;
    Py_ssize_t searched_to = 0;  // occurrences do not overlap, as replace() finds them
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* piece = joined.piece(i);
        const Py_ssize_t length = PyUnicode_GET_LENGTH(piece);
        // The bound is never below a character the piece holds, so no occurrence is missed. ASCII
        // pieces report 127, so an ASCII anchor skips none of them; a character such as U+20AC
        // skips every one-byte piece.
        if (PyUnicode_MAX_CHAR_VALUE(piece) < anchor_char) {
            continue;
        }
        for (Py_ssize_t from = 0; from < length;) {
            const Py_ssize_t spot = PyUnicode_FindChar(piece, anchor_char, from, length, 1);
            // PyUnicode_FindChar gives -2 for an error and -1 for not found.
            if (spot == -2) {
                return {};
            }
            if (spot < 0) {
                break;
            }
            // Goes from the anchor back to the needle's start: a piece starting at 10, a spot of 4
            // and an anchor of 2 give 12. The start may lie in an earlier piece.
            const Py_ssize_t at = joined.start(i) + spot - anchor;
            // For "aa" in "aaa", the hit at 0 moves searched_to to 2, so the candidate at 1 is
            // refused as overlapping. Candidates come in rising order, which leaves hits sorted
            // for the copy loop.
            if (at >= searched_to && joined.matches_at(needle, at)) {
                if (hit_count == max_hits) {
                    overflow = true;
                    return {};
                }
                hits[hit_count++] = at;
                searched_to = at + needle_length;
            }
            // Advances by one character, not by the needle's length, as the anchor character may
            // recur in text that is not part of a match.
            from = spot + 1;
        }
    }
    found = hit_count > 0;
    if (!found) {
        return {};
    }
    const Py_ssize_t insert_length = PyUnicode_GET_LENGTH(insert);
    Py_UCS4 max_char = PyUnicode_MAX_CHAR_VALUE(insert);
    for (std::size_t i = 0; i < count; ++i) {
        const Py_UCS4 piece_max = PyUnicode_MAX_CHAR_VALUE(joined.piece(i));
        max_char = piece_max > max_char ? piece_max : max_char;
    }
    // The needle itself is kept, so each hit adds exactly the length of the insert.
    Ref result = Ref::steal(PyUnicode_New(
        joined.length() + static_cast<Py_ssize_t>(hit_count) * insert_length, max_char));
    if (!result) {
        return {};
    }
    Py_ssize_t at = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* piece = joined.piece(i);
        const Py_ssize_t start = joined.start(i);
        const Py_ssize_t end = joined.start(i + 1);
        Py_ssize_t from = start;
        // A hit belongs to the piece it starts in, even if the needle ends in a later one. With
        // pieces "ab" and "cd", needle "bc" and insert "-", the hit is 1: the first piece yields
        // "a", "-", "b", the second "cd", giving "a-bcd".
        while (next < hit_count && hits[next] < end) {
            copy_part(result.get(), at, piece, from - start, hits[next] - start);
            copy_part(result.get(), at, insert, 0, insert_length);
            // Copying resumes at the hit, so the needle follows the insert in the output.
            from = hits[next++];
        }
        copy_part(result.get(), at, piece, from - start, end - start);
    }
    return result;
}

namespace detail {

Ref join_values(PyObject** values, Ref* owned, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] == nullptr) {
            missing_piece();
            return {};
        }
        // Subclasses of str go through PyObject_Str as well, so their own __str__ is used and
        // concat sees exact str objects.
        if (!PyUnicode_CheckExact(values[i])) {
            owned[i] = Ref::steal(PyObject_Str(values[i]));
            if (!owned[i]) {
                return {};
            }
            // values[i] now borrows from owned[i], which must stay alive until concat has copied
            // the characters.
            values[i] = owned[i].get();
        }
    }
    return concat(values, count);
}

}  // namespace detail

TextBuilder::~TextBuilder() {
    for (std::size_t i = 0; i < size_; ++i) {
        Py_DECREF(items_[i]);
    }
    if (items_ != inline_) {
        PyMem_Free(items_);
    }
}

bool TextBuilder::grow() {
    const std::size_t capacity = capacity_ * 2;
    auto* items = static_cast<PyObject**>(PyMem_Malloc(capacity * sizeof(PyObject*)));
    if (items == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    // The references move with the pointers, so no counts change and only the old array is freed.
    std::memcpy(items, items_, size_ * sizeof(PyObject*));
    if (items_ != inline_) {
        PyMem_Free(items_);
    }
    items_ = items;
    capacity_ = capacity;
    return true;
}

bool TextBuilder::add(PyObject* value) {
    // Failure is sticky: after the first one later pieces are ignored and build returns null, so a
    // caller may check once at the end.
    if (failed_) {
        return false;
    }
    if (value == nullptr) {
        failed_ = true;
        return missing_piece();
    }
    Ref piece = str_of(value);
    if (!piece || (size_ == capacity_ && !grow())) {
        failed_ = true;
        return false;
    }
    // The array takes over the reference, which the destructor gives back.
    items_[size_++] = piece.release();
    return true;
}

Ref TextBuilder::build() {
    if (failed_) {
        return {};
    }
    if (size_ == 0) {
        return Ref::steal(PyUnicode_New(0, 0));
    }
    return concat(items_, size_);
}

}  // namespace common
