# cmake -DIN=file -DOUT=file.c -DSYMBOL=name -P embed.cmake
# Writes the bytes of IN as a C array SYMBOL_data with its length SYMBOL_size.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" len)
math(EXPR size "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
file(WRITE "${OUT}.tmp"
    "/* Generated from ${IN}; do not edit. */\n"
    "const unsigned char ${SYMBOL}_data[] = {\n${body}0x00};\n"
    "const unsigned long ${SYMBOL}_size = ${size}UL;\n")
file(RENAME "${OUT}.tmp" "${OUT}")
