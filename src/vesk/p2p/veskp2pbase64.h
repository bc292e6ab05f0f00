#pragma once

// Base64 of RFC 4648 (standard alphabet, "=" padding) over caller-sized buffers.

// A line feed follows every lineLength characters (rounded up to a multiple of 4) when
// lineLength is positive. Output past outCapacity is dropped; a NUL ends the text when it
// fits. Returns the number of characters of the encoding plus one.
int base64Encode(char *out, int outCapacity, const unsigned char *in, int inLength, int lineLength);

// Skips everything outside the alphabet (padding, line breaks, bytes above 127); stops at
// a NUL or once outCapacity bytes are written. outCapacity then holds the bytes written;
// returns the number of input characters consumed.
int base64Decode(const char *in, int inLength, unsigned char *out, int &outCapacity);
