// Loops compiled once per instruction set on x86-64, the best one chosen when the program
// loads (every copy gives the same bits: no fused multiply-add, no reassociation). Elsewhere,
// WebAssembly among them, the loop is compiled once for the target.
#pragma once

#if defined(__x86_64__)
#define MD2D_TARGET_CLONES(...) [[gnu::target_clones(__VA_ARGS__)]]
#else
#define MD2D_TARGET_CLONES(...)
#endif
