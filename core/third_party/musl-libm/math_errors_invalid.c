/*
 * Returns NaN for every x: finite gives 0/0, infinity gives inf-inf.
 */
#include "libm.h"

double md2d_math_invalid(double x)
{
	return (x - x) / (x - x);
}
