; Turbo loading and saving for the generated BASIC loaders, loaded at 64036.
;
; 64036  USR entry: takes over the statement that follows "LET l=USR 64036" in the same line -
;        LOAD, VERIFY or SAVE with a name (MERGE with a name only) and CODE [start[,length]], SCREEN$ or nothing (the
;        program; SAVE also with LINE n; DATA a() or a$() for an array) - and performs it in the
;        turbo timing below; BASIC goes on after that statement (a loaded program at its autostart
;        line). Any other statement there gives report C.
; 64039  load or verify a block: IX address, DE length, A flag, carry set to load, reset to verify;
;        returns carry set when the block came in whole with the right flag and parity
; 64042  save a block: IX address, DE length, A flag
;
; Timing (T-states): pilot pulse 2165, 4868 pilot pulses, sync pulses 714 and 714, 0-bit pulse 475,
; 1-bit pulse 951. The edge loop below takes 52 T-states a turn, and the counts are set from that.

CH_ADD  equ 5C5Dh
BORDCR  equ 5C48h
NEWPPC  equ 5C42h
VARS    equ 5C4Bh
PROG    equ 5C53h
E_LINE  equ 5C59h
RECLAIM_1 equ 19E5h         ; removes DE..HL-1, HL = DE on return
MAKE_ROOM equ 1655h         ; BC bytes of room at HL, HL one below it on return
STMT_RET equ 1B76h          ; where the statement loop goes on after a statement
SCANNING equ 24FBh          ; expression at CH_ADD to the calculator stack
STK_FETCH equ 2BF1h         ; string of the calculator stack: DE start, BC length
EXPT_1NUM equ 1C82h         ; numeric expression to the calculator stack
FIND_INT2 equ 1E99h         ; calculator stack to BC (0..65535)
LINE_ADDR equ 196Eh         ; line HL: HL it or the next one, Z when it is there
NEXT_ONE equ 19B8h          ; line or variable at HL: BC its length
RECLAIM_2 equ 19E8h         ; removes BC bytes at HL
SET_WORK equ 16BFh          ; clears the workspace
WORKSP  equ 5C61h
LOOK_VARS equ 28B2h         ; variable at CH_ADD: C its letter and kind, HL it (no carry) when found

TK_SCREEN equ 0AAh
TK_CODE equ 0AFh
TK_DATA equ 0E4h
TK_LINE equ 0CAh
TK_VERIFY equ 0D6h
TK_MERGE equ 0D5h
TK_LOAD equ 0EFh
TK_SAVE equ 0F8h

; edge timing: the counter B starts at the base and counts edge-loop turns; it times out at 256
PILOT_BASE equ 0C0h
PILOT_MIN equ PILOT_BASE+25 ; a pilot half-pulse is about 40 turns, a sync pulse about 12
BIT_BASE equ 0B0h
BIT_MIN equ BIT_BASE+24     ; a 0 bit (two pulses) is about 15 turns, a 1 bit about 33

; pulse lengths of the saver: 13 T-states per count plus the fixed cost of each path
PILOT_COUNT equ 160         ; 13*160+81 = 2161
SYNC1_COUNT equ 51          ; 13*51+55 = 718
SYNC2_COUNT equ 44          ; 13*44+148 = 720
ZERO_COUNT equ 30           ; 465 and 481 (475 and 475 for the last bit of a byte)
ONE_COUNT equ 67            ; 946 and 962 (956 and 956)
LAST_CUT equ 11

        org 64036

        jp takeover
        jp ldbytes
        jp sabytes

flagb:  db 0
mode:   db 0                ; 1 load, 0 verify
kind:   db 0                ; 0 LOAD, 1 VERIFY, 2 SAVE, 3 MERGE
anyname: db 0               ; 1 when the name was empty
hasstart: db 0
haslength: db 0
start:  dw 0
length: dw 0
oldvar: dw 0                ; the array named after DATA, 0 when there is none yet
wanted: ds 17               ; the header the statement asks for
found:  ds 17               ; the header read from tape

; ---- the statement take-over

takeover:
        rst 18h
        cp ':'
        jr nz,nonsense
        rst 20h
        ld b,0
        cp TK_LOAD
        jr z,keyword
        inc b
        cp TK_VERIFY
        jr z,keyword
        inc b
        cp TK_SAVE
        jr z,keyword
        inc b
        cp TK_MERGE
        jr z,keyword
nonsense:
        rst 08h
        db 0Bh              ; C Nonsense in BASIC

keyword:
        ld a,b
        ld (kind),a
        inc (iy+0Dh)        ; the statement counter counts the statement taken over
        ld hl,0
        ld (hasstart),hl    ; and haslength
        rst 20h
        call SCANNING
        bit 6,(iy+01h)
        jr nz,nonsense      ; the name must be a string
        call STK_FETCH
        push bc
        push de
        ld hl,wanted+1
        ld b,10
blank:  ld (hl),' '
        inc hl
        djnz blank
        pop hl              ; the name's characters
        pop bc
        ld a,b
        or c
        ld a,1
        jr z,noname
        ld a,b
        or a
        jr nz,cutname
        ld a,c
        cp 11
        jr c,copyname
cutname:
        ld bc,10
copyname:
        ld de,wanted+1
        ldir
        xor a
noname: ld (anyname),a
        or a
        jr z,named
        call kind2
        jr nz,named
        rst 08h
        db 0Eh              ; F Invalid file name: SAVE needs a name
named:

        call endcheck
        jp z,program_stmt
        ld b,a
        ld a,(kind)
        cp 3
        jr z,nonsense       ; MERGE takes a program only
        ld a,b
        cp TK_LINE
        jp z,save_line
        cp TK_SCREEN
        jr z,screen
        cp TK_DATA
        jp z,data_stmt
        cp TK_CODE
        jr nz,nonsense      ; programs, arrays and MERGE stay with the ROM's own timing
        rst 20h
        call endcheck
        jr z,args_done
        call EXPT_1NUM
        ld a,1
        ld (hasstart),a
        rst 18h
        cp ','
        jr nz,one_arg
        rst 20h
        call EXPT_1NUM
        call FIND_INT2
        ld (length),bc
        ld a,1
        ld (haslength),a
one_arg:
        call FIND_INT2
        ld (start),bc
        jr args_done
screen: rst 20h
        ld hl,16384
        ld (start),hl
        ld hl,6912
        ld (length),hl
        ld hl,0101h
        ld (hasstart),hl    ; and haslength
args_done:
        call endcheck
        jp nz,nonsense
        ld a,3
        ld (wanted),a
        call kind2
        jr z,do_save

; LOAD and VERIFY: headers until the one asked for, then its data
        call seek
        ld hl,(found+11)    ; length in the header
        ld a,(haslength)
        or a
        jr z,take_length
        ld de,(length)
        and a
        sbc hl,de
        jr c,tape_error     ; asked for more than the file holds
        ex de,hl
take_length:
        ld (length),hl
        ld a,(hasstart)
        or a
        jr nz,have_start
        ld hl,(found+13)
        ld (start),hl
have_start:
        ld ix,(start)
        ld de,(length)
        ld a,(kind)
        cp 1                ; carry for LOAD (0), none for VERIFY (1)
        ld a,0FFh
        jr ldfin

do_save:
        ld hl,(hasstart)    ; both are needed
        ld a,h
        and l
        jp z,nonsense
        ld hl,(length)
        ld (wanted+11),hl
        ld hl,(start)
        ld (wanted+13),hl
        ld hl,32768
        ld (wanted+15),hl
save_both:
        ld ix,wanted
        ld de,17
        xor a
        call sabytes
        ld b,50             ; a second between header and data
gap:    halt
        djnz gap
        ld ix,(start)
        ld de,(length)
        ld a,0FFh
        call sabytes

finish:
        set 6,(iy+01h)      ; the USR expression stays numeric
        ld bc,0
        ret

; A block loaded or verified, then on after the statement; report R when it did not come in whole.
ldfin:  call ldcheck
        jr finish
ldcheck:
        call ldbytes
        ret c
tape_error:
        rst 08h
        db 1Ah              ; R Tape loading error

; SAVE "name" LINE n: as SAVE "name", with n the autostart line.
save_line:
        call kind2
        jp nz,nonsense
        rst 20h
        call EXPT_1NUM
        call endcheck
        jp nz,nonsense
        call FIND_INT2
        ld (start),bc
        jr prog_save

; A program statement: LOAD, VERIFY or SAVE "name".
program_stmt:
        ld hl,32768         ; no autostart line
        ld (start),hl
        xor a
        ld (wanted),a
        call kind2
        jr z,prog_save
        call seek
        ld a,(kind)
        or a
        jr z,program_load
        cp 3
        jp z,merge
        ld ix,(PROG)
        ld de,(found+11)
        ld a,0FFh
        and a
        jr ldfin

; The program and its variables go out with a program header.
prog_save:
        ld hl,(E_LINE)
        ld de,(PROG)
        scf
        sbc hl,de           ; up to the end marker of the variables
        ld (wanted+11),hl
        ld (length),hl
        ld hl,(start)
        ld (wanted+13),hl
        ld hl,(VARS)
        and a
        sbc hl,de
        ld (wanted+15),hl
        ld (start),de
        jp save_both

; LOAD "name": the program and its variables replace those in memory, then BASIC goes on at the
; program's autostart line, or stops with report 0 when it has none.
program_load:
        ld de,(PROG)
        ld hl,(E_LINE)
        dec hl              ; keep the end marker of the variables
        call RECLAIM_1
        push hl
        ld bc,(found+11)
        call MAKE_ROOM
        inc hl
        ld bc,(found+15)
        add hl,bc
        ld (VARS),hl
        pop ix
        ld de,(found+11)
        ld a,0FFh
        scf
        call ldcheck
        ld hl,(found+13)
        bit 7,h
        jr nz,prog_stop
        ld (NEWPPC),hl
        ld (iy+0Ah),0       ; NSPPC: jump to NEWPPC after this statement
        ; The expression and the statement this call is part of belong to the old program: leave
        ; them and return straight to the statement loop.
        ld hl,0
        add hl,sp
        ld b,64
unwind: ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,e
        cp STMT_RET & 0FFh
        jr nz,unwind_next
        ld a,d
        cp STMT_RET / 256
        jr nz,unwind_next
        dec hl
        dec hl
        ld sp,hl
        ret
unwind_next:
        djnz unwind
prog_stop:
        rst 08h
        db 0FFh             ; 0 OK

; MERGE "name": the program comes into the workspace; each of its lines replaces the line of that
; number or goes in between, then its variables as below. start is the offset of the next line or
; variable in the workspace (which moves as they go in), length its length.
merge:
        ld bc,(found+11)
        rst 30h             ; DE the room in the workspace
        push de
        pop ix
        ld de,(found+11)
        ld a,0FFh
        scf
        call ldcheck
        ld hl,0
        ld (start),hl
mg_line:
        ld hl,(start)
        ld de,(found+15)
        and a
        sbc hl,de
        jr nc,mg_vars
        call mg_len
        ld d,(hl)           ; the line number, high byte first
        inc hl
        ld e,(hl)
        ex de,hl
        call LINE_ADDR
        jr nz,mg_insert
        push hl
        call NEXT_ONE
        pop hl
        call RECLAIM_2
mg_insert:
        ld de,(VARS)
        push de
        push hl
        ld bc,(length)
        call MAKE_ROOM
        pop de              ; where the line goes
        pop hl
        and a
        sbc hl,de
        jr nz,mg_copy
        ld hl,(length)      ; a line at the end: the variables move up too
        add hl,de
        ld (VARS),hl
mg_copy:
        call mg_here
        ld bc,(length)
        ldir
        ld hl,(start)
        ld bc,(length)
        add hl,bc
        ld (start),hl
        jr mg_line
; Then the variables: each replaces the one of its name (the whole name, for long names) and goes
; in at the end of the variables.
mg_vars:
        ld hl,(start)
        ld de,(found+11)
        and a
        sbc hl,de
        jr nc,mg_done
        call mg_here
        ld de,(VARS)
mv_find:
        ld a,(de)
        cp 80h
        jr z,mv_add
        push hl
        push de
        cp (hl)
        jr nz,mv_other
        and 0E0h
        cp 0A0h
        jr nz,mv_same
mv_name:
        inc hl
        inc de
        ld a,(de)
        cp (hl)
        jr nz,mv_other
        rla                 ; bit 7: the name's last letter
        jr nc,mv_name
mv_same:
        pop hl
        pop de
        call NEXT_ONE
        call RECLAIM_2
        jr mv_add
mv_other:
        pop hl
        call NEXT_ONE
        pop hl
        jr mv_find
mv_add:
        call mg_len
        ld hl,(E_LINE)
        dec hl              ; in front of the end marker
        push hl
        call MAKE_ROOM
        pop de
        jr mg_copy
mg_done:
        call SET_WORK
        jp finish
mg_len: call mg_here          ; HL the next line or variable, length its length
        call NEXT_ONE
        ld (length),bc
        ret
mg_here:
        ld hl,(WORKSP)
        ld bc,(start)
        add hl,bc
        ret

; SAVE, LOAD or VERIFY "name" DATA a() or a$(): the array with an array header, its letter and
; kind in the header's byte 14. LOAD replaces the array of that letter or makes it.
data_stmt:
        rst 20h
        call LOOK_VARS
        set 7,c             ; 100xxxxx a number array, 110xxxxx a character array
        bit 5,c
        jp nz,nonsense
        ld a,c
        ld (wanted+14),a
        ld de,0
        jr nc,data_old
        ld a,(kind)
        or a
        jr z,data_name
        rst 08h
        db 01h              ; 2 Variable not found
data_old:
        ex de,hl
data_name:
        ld (oldvar),de
        rst 18h
        cp '('
        jp nz,nonsense
        rst 20h
        cp ')'
        jp nz,nonsense
        rst 20h
        call endcheck
        jp nz,nonsense
        ld a,1
        bit 6,c
        jr z,data_kind
        inc a
data_kind:
        ld (wanted),a
        call kind2
        jr nz,data_in
        ld hl,(oldvar)
        call arraylen
        ld (wanted+11),de
        ld (length),de
        ld (start),hl
        xor a
        ld (wanted+13),a
        ld hl,32768
        ld (wanted+15),hl
        jp save_both
data_in:
        call seek
        ld hl,(oldvar)
        ld a,(kind)
        or a
        jr z,data_load
        call arraylen       ; VERIFY: against the array in memory, of the same length
        push hl
        ld hl,(found+11)
        and a
        sbc hl,de
        jp nz,tape_error
        pop ix
        ld a,0FFh
        and a
        jr data_block
data_load:
        ld a,h
        or l
        jr z,data_room
        push hl
        call arraylen
        add hl,de           ; the end of the old array
        pop de
        call RECLAIM_1
data_room:
        ld hl,(E_LINE)
        dec hl              ; in front of the end marker of the variables
        ld bc,(found+11)
        inc bc
        inc bc
        inc bc
        call MAKE_ROOM
        inc hl
        ld a,(wanted+14)
        ld (hl),a
        inc hl
        ld de,(found+11)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        push hl
        pop ix
        ld a,0FFh
        scf
data_block:
        jp ldfin

; The array at HL: DE its length, HL its elements.
arraylen:
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ret

; Reads headers until one of the kind in wanted with the name asked for.
seek:   ld ix,found
        ld de,17
        xor a
        scf
        call ldbytes
        jr nc,seek
        ld a,(wanted)
        ld hl,found
        cp (hl)
        jr nz,seek
        call namecheck
        jr nz,seek
        ret

; Z when the header found has the name asked for, or when any name will do.
namecheck:
        ld a,(anyname)
        or a
        jr nz,name_any
        ld hl,wanted+1
        ld de,found+1
        ld b,10
cmpname:
        ld a,(de)
        cp (hl)
        ret nz
        inc hl
        inc de
        djnz cmpname
        ret
name_any:
        xor a
        ret

; Z for SAVE.
kind2:  ld a,(kind)
        cp 2
        ret

; Z when the statement ends here (ENTER or colon).
endcheck:
        rst 18h
        cp 0Dh
        ret z
        cp ':'
        ret

; ---- loading

ldbytes:
        ld (flagb),a
        ld a,0
        rla
        ld (mode),a
        di
        ld a,0Fh
        out (0FEh),a
        in a,(0FEh)
        and 40h
        or 02h
        ld c,a              ; last EAR level (bit 6) and border colour
ld_start:
        ld a,7Fh
        in a,(0FEh)
        rra
        jr nc,ld_fail       ; BREAK (SPACE)
        ld b,0
        call edge1
        jr nc,ld_start
        ld h,0              ; 256 pilot half-pulses in a row
ld_pilot:
        ld b,PILOT_BASE
        call edge1
        jr nc,ld_start
        ld a,b
        cp PILOT_MIN
        jr c,ld_start
        inc h
        jr nz,ld_pilot
ld_sync:
        ld b,PILOT_BASE
        call edge1
        jr nc,ld_start
        ld a,b
        cp PILOT_MIN
        jr nc,ld_sync       ; still pilot
        ld b,PILOT_BASE     ; the second sync pulse
        call edge1
        jr nc,ld_start
        ld h,0              ; parity
        call ldbyte
        jr nc,ld_fail
        ld a,(flagb)
        cp l
        jr nz,ld_fail
ld_loop:
        ld a,d
        or e
        jr z,ld_parity
        call ldbyte
        jr nc,ld_fail
        ld a,(mode)
        or a
        jr z,ld_verify
        ld (ix+0),l
        jr ld_next
ld_verify:
        ld a,(ix+0)
        cp l
        jr nz,ld_fail
ld_next:
        inc ix
        dec de
        jr ld_loop
ld_parity:
        call ldbyte
        jr nc,ld_fail
        ld a,h
        or a
        jr nz,ld_fail
        scf
        jr ld_done
ld_fail:
        and a
ld_done:
        push af
        call border
        pop af
        ret

; One byte into L (its parity into H); no carry when an edge did not come in time.
ldbyte:
        ld l,1              ; the marker bit leaves into carry after eight bits
ldbit:  ld b,BIT_BASE
        call edge2
        ret nc
        ld a,BIT_MIN
        cp b
        rl l
        jr nc,ldbit
        ld a,h
        xor l
        ld h,a
        scf
        ret

; Waits for two edges, or one; B counts the turns and gives no carry when it wraps.
edge2:  call edge1
        ret nc
edge1:
el:     inc b
        jr z,timeout
        ld a,7Fh
        in a,(0FEh)
        xor c
        and 40h
        jr z,el
        ld a,c
        xor 47h             ; new level, border red and cyan in turn
        ld c,a
        and 07h
        or 08h
        out (0FEh),a
        scf
        ret
timeout:
        and a
        ret

; ---- saving

sabytes:
        ld (flagb),a
        di
        ld c,02h            ; MIC off, border red
        ld hl,4868
sa_pilot:
        ld b,PILOT_COUNT
        call pulse
        dec hl
        ld a,h
        or l
        jr nz,sa_pilot
        ld b,SYNC1_COUNT
        call pulse
        ld b,SYNC2_COUNT
        call pulse
        ld h,0
        ld a,(flagb)
        call sabyte
sa_loop:
        ld a,d
        or e
        jr z,sa_parity
        ld a,(ix+0)
        inc ix
        dec de
        call sabyte
        jr sa_loop
sa_parity:
        ld a,(ix+0)         ; as long as the way to a data byte
        nop
        ld a,h
        call sabyte
        ld b,ZERO_COUNT     ; the edge that ends the last pulse
        call pulse
        call border
        scf
        ret

; One byte from A, most significant bit first; H keeps the parity.
sabyte:
        push de
        ld l,a
        xor h
        ld h,a
        scf
        rl l                ; first bit to carry, the marker into bit 0
sabit:  ld d,ZERO_COUNT
        jr nc,sazero
        ld d,ONE_COUNT
sazero: ld b,d
        call pulse
        ld b,d
        ld a,l
        cp 80h              ; the last bit: the way to the next byte's first pulse is longer
        jr nz,sanext
        ld a,b
        sub LAST_CUT
        ld b,a
sanext: call pulse
        sla l
        jr nz,sabit
        pop de
        ret

; Turns the output over and waits 13*B-5 T-states.
pulse:  ld a,c
        xor 0Fh             ; MIC and border
        ld c,a
        out (0FEh),a
pwait:  djnz pwait
        ret

border: ld a,(BORDCR)
        and 38h
        rrca
        rrca
        rrca
        out (0FEh),a
        ei
        ret

        if $ > 64036+1360
        .error "the turbo routine is longer than 1360 bytes"
        endif
