/*
 * Escapes a query value byte by byte over its UTF-8 form, so one character outside ASCII gives
 * several escapes: U+00E9, bytes C3 A9, becomes "%C3%A9".
 */
#include "app/core/update/UpdateQuery.h"

#include <string>

zCString PercentEncodeQueryValue(const zCString& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    zCString out;
    // Unsigned, so a byte from 0x80 up shifts to a table index of 8 to 15, not a negative one.
    for (const unsigned char byte : value.ToUTF8()) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out.Append(static_cast<char16_t>(byte));
        } else {
            out.Append(u'%');
            out.Append(static_cast<char16_t>(kHex[byte >> 4]));
            out.Append(static_cast<char16_t>(kHex[byte & 15]));
        }
    }
    return out;
}
