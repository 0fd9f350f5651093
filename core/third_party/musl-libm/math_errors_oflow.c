/*
 * Squares 2^769 through md2d_math_xflow: 2^1538 exceeds the double range.
 */
#include "libm.h"

double md2d_math_oflow(uint32_t sign)
{
	return md2d_math_xflow(sign, 0x1p769);
}
