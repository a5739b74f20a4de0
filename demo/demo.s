; NES Orvane demo game: a ball bouncing around the title screen.
;
; The background shows the title "NES ORVANE" (pattern table 0); the ball is a sprite from
; pattern table 1. Each bounce off a screen edge plays the next note of a little tune on the
; first square-wave channel, and the top half of the title letters slowly cycles colour.
; On the first controller, Start pauses the ball and A plays the next note at once.
;
; All work happens in the NMI handler, once per frame; Reset sets everything up and then
; waits in a jump-to-self loop.
;
; Build with ca65/ld65 (see build.sh); 32 KB of PRG at $8000-$FFFF, one 8 KB CHR page.

; --- Hardware registers --------------------------------------------------------------------

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007

SQ1_VOL   = $4000
SQ1_SWEEP = $4001
SQ1_LO    = $4002
SQ1_HI    = $4003
DMC_FREQ  = $4010
OAMDMA    = $4014
SND_CHN   = $4015
JOY1      = $4016
JOY2_FRAME = $4017

; --- Settings ------------------------------------------------------------------------------

; NMI on, sprites from pattern table 1 ($1000), background from pattern table 0.
CTRL_VALUE = %10001000
; Background and sprites shown, including the leftmost 8 pixels.
MASK_VALUE = %00011110

BALL_TILE  = $14        ; the ball in pattern table 1 (chr.py draws it there)
TITLE_VRAM = $20E8      ; name table 0, tile row 7, column 8: centres the 16 x 16 title

BTN_A      = %10000000  ; bit order after ReadPad: A B Select Start Up Down Left Right
BTN_START  = %00010000

NOTE_LENGTH = %00010000 ; length counter index 2: about a sixth of a second

OAM = $0200             ; shadow sprite table, copied to the PPU by DMA each frame

; --- Variables -----------------------------------------------------------------------------

.segment "ZEROPAGE"
frameCount:  .res 1
ballPos:     .res 2     ; X then Y, in screen pixels
ballDir:     .res 2     ; +1 or -1 per axis
noteToPlay:  .res 1     ; note number 1-8 for the NMI to start, 0 = none
tuneIndex:   .res 1     ; next entry of Tune
colourIndex: .res 1     ; entry of CycleColours shown now
buttons:     .res 1
prevButtons: .res 1
paused:      .res 1
vramLo:      .res 1     ; name table address while drawing the title
vramHi:      .res 1

; --- iNES header ---------------------------------------------------------------------------

.segment "HEADER"
    .byte "NES", $1A
    .byte 2             ; 2 x 16 KB PRG
    .byte 1             ; 1 x 8 KB CHR
    .byte $00           ; mapper 0, horizontal mirroring, no battery, no trainer
    .byte $00           ; mapper 0 high nibble
    .res 8, $00

; --- Program -------------------------------------------------------------------------------

.segment "CODE"

; Power-on and reset: quiet the hardware, wait for the PPU to warm up, clear RAM, draw the
; title, then let the NMI run the game.
.proc Reset
    sei
    cld
    ldx #$40
    stx JOY2_FRAME      ; no APU frame IRQ
    ldx #$FF
    txs
    inx                 ; X = 0
    stx PPUCTRL         ; no NMI while we set up
    stx PPUMASK         ; rendering off
    stx DMC_FREQ        ; no DMC IRQ
    bit PPUSTATUS       ; clear a stale vblank flag

    ; The PPU needs two frames before it takes writes; use the first to clear RAM.
vblankWait1:
    bit PPUSTATUS
    bpl vblankWait1

    lda #0
clearRam:
    sta $0000,x
    sta $0100,x
    sta $0300,x
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $0700,x
    inx
    bne clearRam

    lda #$FF            ; Y = $FF puts a sprite below the screen
hideSprites:
    sta OAM,x
    inx
    bne hideSprites

vblankWait2:
    bit PPUSTATUS
    bpl vblankWait2

    jsr LoadPalette
    jsr ClearScreen
    jsr DrawTitle
    jsr InitGame

    lda #CTRL_VALUE
    sta PPUCTRL         ; NMI on; the first NMI turns rendering on

Forever:
    jmp Forever
.endproc

; Copies Palette into the PPU's palette memory ($3F00-$3F1F).
.proc LoadPalette
    bit PPUSTATUS       ; reset the address latch
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
loop:
    lda Palette,x
    sta PPUDATA
    inx
    cpx #32
    bne loop
    rts
.endproc

; Background colours: black, blue shadow, orange lower half and yellow upper half of the
; letters. Sprite palette 0 colours the ball: white highlight, dark red rim, red body.
Palette:
    .byte $0F, $12, $27, $38,  $0F, $12, $27, $38,  $0F, $12, $27, $38,  $0F, $12, $27, $38
    .byte $0F, $30, $06, $16,  $0F, $30, $06, $16,  $0F, $30, $06, $16,  $0F, $30, $06, $16

; Fills name table 0 and its attribute table ($2000-$23FF) with zeros: tile 0 is blank.
.proc ClearScreen
    bit PPUSTATUS
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #4              ; 4 x 256 bytes
    ldy #0
loop:
    sta PPUDATA
    iny
    bne loop
    dex
    bne loop
    rts
.endproc

; Writes tiles 0-255 of pattern table 0 as a 16 x 16 block in the middle of the screen:
; the title picture appears exactly as drawn in the CHR page.
.proc DrawTitle
    lda #<TITLE_VRAM
    sta vramLo
    lda #>TITLE_VRAM
    sta vramHi
    ldx #0              ; tile number
row:
    bit PPUSTATUS
    lda vramHi
    sta PPUADDR
    lda vramLo
    sta PPUADDR
    ldy #16
tile:
    stx PPUDATA
    inx
    dey
    bne tile
    lda vramLo          ; next name table row is 32 tiles on
    clc
    adc #32
    sta vramLo
    bcc sameHigh
    inc vramHi
sameHigh:
    txa                 ; X wraps to 0 after the last tile
    bne row
    rts
.endproc

; Ball in the top left quarter, heading down and right; square wave 1 on.
.proc InitGame
    lda #64
    sta ballPos
    lda #40
    sta ballPos+1
    lda #1
    sta ballDir
    sta ballDir+1
    sta SND_CHN         ; enable square 1 only
    lda #BALL_TILE      ; the sprite's fixed fields
    sta OAM+1
    lda #%00000000      ; palette 0, in front of the background
    sta OAM+2
    rts
.endproc

; Vertical blank: show this frame (sprites, colours, scroll, sound), then work out the
; next one.
.proc Nmi
    pha
    txa
    pha
    tya
    pha

    ; Sprites: copy the shadow table at $0200.
    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAMDMA

    ; Every 8th frame the top half of the letters takes the next colour.
    lda frameCount
    and #7
    bne keepColour
    inc colourIndex
    lda colourIndex
    and #7
    tax
    bit PPUSTATUS
    lda #$3F
    sta PPUADDR
    lda #$03            ; background palette 0, colour 3
    sta PPUADDR
    lda CycleColours,x
    sta PPUDATA
keepColour:

    ; Writing PPUADDR moved the scroll; put it back and turn rendering on.
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #CTRL_VALUE
    sta PPUCTRL
    lda #MASK_VALUE
    sta PPUMASK

    ; Start the note the game asked for last frame.
    ldx noteToPlay
    beq quiet
    lda #%10000110      ; duty 50%, decaying envelope
    sta SQ1_VOL
    lda #%00001000      ; sweep off
    sta SQ1_SWEEP
    lda NoteLo-1,x
    sta SQ1_LO
    lda NoteHi-1,x      ; period high bits and note length; restarts the envelope
    sta SQ1_HI
    lda #0
    sta noteToPlay
quiet:

    jsr UpdateGame
    inc frameCount

    pla
    tay
    pla
    tax
    pla
    rti
.endproc

; Colours for the top half of the letters, one per 8 frames.
CycleColours:
    .byte $38, $37, $36, $35, $34, $33, $32, $31

; Reads the controller, moves the ball and places its sprite.
.proc UpdateGame
    jsr ReadPad

    ; Start pressed since last frame: pause or resume.
    lda prevButtons
    eor #$FF
    and buttons
    tay                 ; Y = buttons newly pressed
    and #BTN_START
    beq noStart
    lda paused
    eor #1
    sta paused
noStart:
    tya
    and #BTN_A
    beq noA
    jsr QueueNote
noA:
    lda buttons
    sta prevButtons

    lda paused
    bne placeSprite
    ldx #0              ; across
    jsr MoveAxis
    ldx #1              ; down
    jsr MoveAxis

placeSprite:
    lda ballPos+1
    sta OAM+0
    lda ballPos
    sta OAM+3
    rts
.endproc

; Moves the ball one pixel along axis X (0 across, 1 down); off an edge it comes back,
; turns round and plays a note.
.proc MoveAxis
    lda ballPos,x
    clc
    adc ballDir,x
    sta ballPos,x
    cmp AxisMin,x
    bcs notBelow
    lda AxisMin,x
    sta ballPos,x
    lda #1
    sta ballDir,x
    jsr QueueNote
    rts
notBelow:
    lda AxisMax,x
    cmp ballPos,x
    bcs inside          ; max >= position
    sta ballPos,x
    lda #$FF            ; -1
    sta ballDir,x
    jsr QueueNote
inside:
    rts
.endproc

; Edges of the ball's run, across then down: the sprite stays fully on the visible screen.
AxisMin:
    .byte 8, 16
AxisMax:
    .byte 240, 208

; Asks the NMI to play the next note of Tune; the tune starts over after its 0.
.proc QueueNote
    ldy tuneIndex
    lda Tune,y
    bne store
    ldy #0
    lda Tune
store:
    sta noteToPlay
    iny
    sty tuneIndex
    rts
.endproc

; Note numbers (1 = C4 ... 8 = C5), ended by 0: "Twinkle, Twinkle, Little Star".
Tune:
    .byte 1, 1, 5, 5, 6, 6, 5,  4, 4, 3, 3, 2, 2, 1,  0

; Square wave periods for notes 1-8 (NTSC: period = 1789773 / (16 x frequency) - 1).
PERIOD_C4 = 427
PERIOD_D4 = 380
PERIOD_E4 = 338
PERIOD_F4 = 319
PERIOD_G4 = 284
PERIOD_A4 = 253
PERIOD_B4 = 225
PERIOD_C5 = 213
NoteLo:
    .byte <PERIOD_C4, <PERIOD_D4, <PERIOD_E4, <PERIOD_F4
    .byte <PERIOD_G4, <PERIOD_A4, <PERIOD_B4, <PERIOD_C5
NoteHi:
    .byte >PERIOD_C4 | NOTE_LENGTH, >PERIOD_D4 | NOTE_LENGTH
    .byte >PERIOD_E4 | NOTE_LENGTH, >PERIOD_F4 | NOTE_LENGTH
    .byte >PERIOD_G4 | NOTE_LENGTH, >PERIOD_A4 | NOTE_LENGTH
    .byte >PERIOD_B4 | NOTE_LENGTH, >PERIOD_C5 | NOTE_LENGTH

; Controller 1 into `buttons`: strobe, then shift in eight bits, A first. The 1 preset in
; `buttons` falls out into carry after the eighth bit and ends the loop.
.proc ReadPad
    lda #1
    sta JOY1
    sta buttons
    lsr a               ; A = 0
    sta JOY1
loop:
    lda JOY1
    lsr a
    rol buttons
    bcc loop
    rts
.endproc

; Nothing raises IRQs (frame and DMC IRQs are off); a BRK just returns.
.proc Irq
    rti
.endproc

; --- Vectors and graphics ------------------------------------------------------------------

.segment "VECTORS"
    .word Nmi
    .word Reset
    .word Irq

.segment "CHARS"
    .incbin "demo.chr"  ; written by chr.py
