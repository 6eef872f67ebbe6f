// SPDX-License-Identifier: GPL-2.0-only
/*
 * The emulated board's flash: a NOR flash whose cells are the sectors of a
 * block device (one of the emulator's disks), with no cache between them.
 *
 * A player keeps /home on raw flash, where a program or erase has reached
 * the chip when the call returns. block2mtd gives a flash over a disk, but
 * through the page cache: its writes reach the disk whenever writeback
 * runs, long after the file system's fsync returned, and in another order.
 * Here every program and erase is read, changed and written back to the
 * disk before it returns, in the order the file system made them, so the
 * disk image holds at any instant what the chip would hold after a power
 * cut, and a log of the disk's writes is the flash's own. A program clears
 * bits only, as on NOR; an erase sets a whole block to 0xff.
 *
 *   insmod board_flash.ko device=/dev/sda [erase_size=65536]
 *                         [first_block=N blocks=M]
 *
 * first_block and blocks place the cells at erase block first_block of the
 * device, for blocks erase blocks (0: to the device's end), so that one
 * disk can hold several flashes that a reading boot attaches in turn.
 */
#include <linux/bio.h>
#include <linux/blkdev.h>
#include <linux/gfp.h>
#include <linux/log2.h>
#include <linux/module.h>
#include <linux/mtd/mtd.h>
#include <linux/mutex.h>
#include <linux/slab.h>

static char *device;
module_param(device, charp, 0444);
MODULE_PARM_DESC(device, "the block device holding the flash's cells");

static unsigned int erase_size = 65536;
module_param(erase_size, uint, 0444);
MODULE_PARM_DESC(erase_size, "bytes in an erase block, a power of two from 4 KiB to 1 MiB");

static unsigned int first_block;
module_param(first_block, uint, 0444);
MODULE_PARM_DESC(first_block, "the erase block of the device where the cells start");

static unsigned int blocks;
module_param(blocks, uint, 0444);
MODULE_PARM_DESC(blocks, "erase blocks of the flash, 0 for every one to the device's end");

static const fmode_t board_flash_mode = FMODE_READ | FMODE_WRITE | FMODE_EXCL;

struct board_flash {
	struct mtd_info mtd;
	struct block_device *disk;
	struct mutex lock;	/* guards the block buffer */
	struct page *block;	/* one erase block, the transfers' buffer */
	unsigned int order;
	loff_t start;		/* the cells' first byte on the disk */
};

static struct board_flash *board_flash_of(struct mtd_info *mtd)
{
	return container_of(mtd, struct board_flash, mtd);
}

/*
 * Moves BYTES between the disk at AT and the block buffer at the same
 * offset in its erase block; AT and BYTES are whole sectors inside one
 * erase block. Returns when the disk has done it.
 */
static int board_flash_transfer(struct board_flash *flash, blk_opf_t op, loff_t at, unsigned int bytes)
{
	unsigned int offset = at & (flash->mtd.erasesize - 1);
	unsigned int pages = DIV_ROUND_UP(offset % PAGE_SIZE + bytes, PAGE_SIZE);
	struct bio *bio = bio_alloc(flash->disk, pages, op, GFP_KERNEL);
	int error;

	bio->bi_iter.bi_sector = (flash->start + at) >> SECTOR_SHIFT;
	while (bytes) {
		unsigned int in_page = offset % PAGE_SIZE;
		unsigned int part = min_t(unsigned int, bytes, PAGE_SIZE - in_page);

		bio_add_page(bio, nth_page(flash->block, offset / PAGE_SIZE), part, in_page);
		offset += part;
		bytes -= part;
	}
	error = submit_bio_wait(bio);
	bio_put(bio);
	return error;
}

/* The part of [at, at + len) inside at's erase block, widened to sectors. */
struct board_flash_span {
	loff_t first;		/* first byte of the first sector */
	unsigned int bytes;	/* whole sectors */
	unsigned int part;	/* the caller's bytes in this span */
	u8 *at;			/* the caller's first byte in the block buffer */
};

static struct board_flash_span board_flash_span_of(struct board_flash *flash, loff_t at, size_t len)
{
	loff_t block = at & ~(loff_t)(flash->mtd.erasesize - 1);
	struct board_flash_span span;

	span.part = min_t(size_t, len, block + flash->mtd.erasesize - at);
	span.first = round_down(at, SECTOR_SIZE);
	span.bytes = round_up(at + span.part, SECTOR_SIZE) - span.first;
	span.at = (u8 *)page_address(flash->block) + (at - block);
	return span;
}

static int board_flash_read(struct mtd_info *mtd, loff_t from, size_t len, size_t *retlen, u_char *buf)
{
	struct board_flash *flash = board_flash_of(mtd);
	int error = 0;

	mutex_lock(&flash->lock);
	while (len) {
		struct board_flash_span span = board_flash_span_of(flash, from, len);

		error = board_flash_transfer(flash, REQ_OP_READ, span.first, span.bytes);
		if (error)
			break;
		memcpy(buf, span.at, span.part);
		buf += span.part;
		from += span.part;
		len -= span.part;
		*retlen += span.part;
	}
	mutex_unlock(&flash->lock);
	return error;
}

static int board_flash_write(struct mtd_info *mtd, loff_t to, size_t len, size_t *retlen, const u_char *buf)
{
	struct board_flash *flash = board_flash_of(mtd);
	int error = 0;

	mutex_lock(&flash->lock);
	while (len) {
		struct board_flash_span span = board_flash_span_of(flash, to, len);
		unsigned int i;

		error = board_flash_transfer(flash, REQ_OP_READ, span.first, span.bytes);
		if (error)
			break;
		for (i = 0; i < span.part; i++)
			span.at[i] &= buf[i];
		error = board_flash_transfer(flash, REQ_OP_WRITE | REQ_SYNC | REQ_FUA, span.first, span.bytes);
		if (error)
			break;
		buf += span.part;
		to += span.part;
		len -= span.part;
		*retlen += span.part;
	}
	mutex_unlock(&flash->lock);
	return error;
}

static int board_flash_erase(struct mtd_info *mtd, struct erase_info *instr)
{
	struct board_flash *flash = board_flash_of(mtd);
	loff_t block;
	int error = 0;

	mutex_lock(&flash->lock);
	for (block = instr->addr; block < instr->addr + instr->len; block += mtd->erasesize) {
		memset(page_address(flash->block), 0xff, mtd->erasesize);
		error = board_flash_transfer(flash, REQ_OP_WRITE | REQ_SYNC | REQ_FUA, block, mtd->erasesize);
		if (error) {
			instr->fail_addr = block;
			break;
		}
	}
	mutex_unlock(&flash->lock);
	return error;
}

static struct board_flash *board_flash;

static int __init board_flash_init(void)
{
	struct board_flash *flash;
	int error;

	if (!device || erase_size < SZ_4K || erase_size > SZ_1M || !is_power_of_2(erase_size)) {
		pr_err("board_flash: give device= and an erase_size that is a power of two from 4 KiB to 1 MiB\n");
		return -EINVAL;
	}
	flash = kzalloc(sizeof(*flash), GFP_KERNEL);
	if (!flash)
		return -ENOMEM;
	mutex_init(&flash->lock);
	flash->order = get_order(erase_size);
	flash->block = alloc_pages(GFP_KERNEL, flash->order);
	error = -ENOMEM;
	if (!flash->block)
		goto free_flash;
	flash->disk = blkdev_get_by_path(device, board_flash_mode, flash);
	error = PTR_ERR_OR_ZERO(flash->disk);
	if (error) {
		pr_err("board_flash: cannot open %s: %d\n", device, error);
		goto free_block;
	}

	flash->mtd.name = "board-flash";
	flash->mtd.type = MTD_NORFLASH;
	flash->mtd.flags = MTD_CAP_NORFLASH;
	flash->start = (loff_t)first_block * erase_size;
	flash->mtd.size = 0;
	if (bdev_nr_bytes(flash->disk) > flash->start)
		flash->mtd.size = round_down(bdev_nr_bytes(flash->disk) - flash->start, erase_size);
	if (blocks && (u64)blocks * erase_size <= flash->mtd.size)
		flash->mtd.size = (u64)blocks * erase_size;
	else if (blocks)
		flash->mtd.size = 0;
	flash->mtd.erasesize = erase_size;
	flash->mtd.writesize = 1;
	/* A CFI chip's write buffer; UBI needs one. */
	flash->mtd.writebufsize = 64;
	flash->mtd.owner = THIS_MODULE;
	flash->mtd._read = board_flash_read;
	flash->mtd._write = board_flash_write;
	flash->mtd._erase = board_flash_erase;
	error = -EINVAL;
	if (flash->mtd.size == 0)
		goto put_disk;
	error = mtd_device_register(&flash->mtd, NULL, 0);
	if (error)
		goto put_disk;
	pr_info("board_flash: %s from byte %lld as NOR flash of %llu bytes, erase blocks of %u bytes\n",
		device, (long long)flash->start, (unsigned long long)flash->mtd.size, erase_size);
	board_flash = flash;
	return 0;

put_disk:
	blkdev_put(flash->disk, board_flash_mode);
free_block:
	__free_pages(flash->block, flash->order);
free_flash:
	kfree(flash);
	return error;
}

static void __exit board_flash_exit(void)
{
	mtd_device_unregister(&board_flash->mtd);
	blkdev_put(board_flash->disk, board_flash_mode);
	__free_pages(board_flash->block, board_flash->order);
	kfree(board_flash);
}

module_init(board_flash_init);
module_exit(board_flash_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("The emulated board's NOR flash, written through to a disk");
