/* The default window icon, raw 32x32 RGBA, kept in the executable's constant data. */
    .section .rodata
    .globl penrill_default_window_icon
    .type penrill_default_window_icon, @object
    .balign 16
penrill_default_window_icon:
    .incbin "default-icon.rgba"
    .size penrill_default_window_icon, 4096
    .section .note.GNU-stack,"",@progbits
