/*
 * Squares 2^-767: 2^-1534 lies far below the smallest subnormal, 2^-1074.
 */
#include "libm.h"

double md2d_math_uflow(uint32_t sign)
{
	return md2d_math_xflow(sign, 0x1p-767);
}
