/* The window icon PNG, laid into read-only data as it is on disk. */
    .section .rodata
    .global penrill_window_icon_png
    .global penrill_window_icon_png_end
    .balign 16
penrill_window_icon_png:
    .incbin WINDOW_ICON_PATH
penrill_window_icon_png_end:
    .section .note.GNU-stack,"",@progbits
