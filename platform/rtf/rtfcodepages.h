#pragma once
// Single-byte Windows code pages as RTF names them (\ansicpg, \cpg, the \fcharset of a font).

// The characters of the bytes 0x80-0xFF of a code page (128 entries), or nullptr when the
// code page is not one of the single-byte Windows code pages we know.
const char16_t *RtfCodePageHigh(int codePage);
