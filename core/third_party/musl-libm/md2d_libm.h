/* The elementary functions md2d's statistics use, from musl 1.2.2's libm (files of this
 * folder), under names of their own. */
#ifndef MD2D_LIBM_H
#define MD2D_LIBM_H

#ifdef __cplusplus
extern "C" {
#endif

double md2d_cbrt(double x);
double md2d_erf(double x);
double md2d_erfc(double x);
double md2d_exp(double x);
double md2d_expm1(double x);
double md2d_hypot(double x, double y);
double md2d_log(double x);

#ifdef __cplusplus
}
#endif

#endif
